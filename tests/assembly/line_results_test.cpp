// line_results_test.cpp - the lines of pass 2 kept for pass 3, and their bound
#include "assembly/line_results.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trevanik {
namespace {

// Within the bound, every line comes back as recorded; one more line (or
// object byte) than the bound and the run keeps none: pass 3 then
// assembles again, and the memory is given back, or never taken.
TEST(LineResults, KeepLinesUpToTheirBoundAndThenNone) {
  const std::array<std::uint8_t, 3> bytes{0x74, 0x12, 0x00};
  FinishedLine line;
  line.address = 0x0100;
  line.bytes = bytes;
  line.letter = ErrorLetter::kValue;

  LineResults results;
  results.Start(4, 12);
  for (int i = 0; i < 4; ++i) results.Add(line);
  results.Finish(0);
  ASSERT_TRUE(results.Repeatable());
  results.Rewind();
  const FinishedLine again = results.Next();
  EXPECT_EQ(again.address, 0x0100);
  EXPECT_EQ(std::vector<std::uint8_t>(again.bytes.begin(), again.bytes.end()),
            std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(again.letter, ErrorLetter::kValue);

  FinishedLine empty;
  results.Start(kMostLineResults, 0);
  for (std::size_t i = 0; i < kMostLineResults; ++i) results.Add(empty);
  results.Finish(0);
  EXPECT_TRUE(results.Repeatable());
  results.Start(kMostLineResults, 0);
  for (std::size_t i = 0; i <= kMostLineResults; ++i) results.Add(empty);
  results.Finish(0);
  EXPECT_FALSE(results.Repeatable());
  results.Start(kMostLineResults + 1, 0);  // pass 1 counted more: no room is taken at all
  results.Add(empty);
  results.Finish(0);
  EXPECT_FALSE(results.Repeatable());

  const std::array<std::uint8_t, 256> many{};
  FinishedLine full;
  full.bytes = many;
  results.Start(0, 0);
  for (std::size_t i = 0; i <= kMostLineResultBytes / many.size(); ++i) results.Add(full);
  results.Finish(0);
  EXPECT_FALSE(results.Repeatable());
}

}  // namespace
}  // namespace trevanik
