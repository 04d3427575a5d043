// byte_words_test.cpp - eight characters at a time: the tests of a word's bytes and the first marked one
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "core/byte_words.h"

namespace trevanik {
namespace {

// Every code at every place of a word, among neighbours that sit on the
// edges of each test (so that a carry between bytes would show): the test
// marks exactly the bytes it should, and the first marked byte is found.
TEST(ByteWords, EveryCodeAtEveryPlace) {
  for (const std::uint8_t neighbour : {0x00, 0x1F, 0x20, 0x21, 0x7E, 0x7F, 0x80, 0xFF}) {
    for (std::size_t place = 0; place < 8; ++place) {
      for (int code = 0; code < 256; ++code) {
        std::array<std::uint8_t, 8> bytes;
        bytes.fill(neighbour);
        bytes[place] = static_cast<std::uint8_t>(code);
        const std::uint64_t word = LoadWord(bytes.data());
        std::uint64_t printable = 0;
        std::uint64_t blank = 0;
        for (std::size_t i = 0; i < 8; ++i) {
          std::array<std::uint8_t, 8> mark{};
          mark[i] = 0x80;
          const std::uint64_t bit = LoadWord(mark.data());
          if (bytes[i] < 0x20 || bytes[i] > 0x7E) printable |= bit;
          if (bytes[i] != ' ') blank |= bit;
        }
        ASSERT_EQ(BytesNotPrintable(word), printable) << code << " at " << place << " among " << int(neighbour);
        ASSERT_EQ(BytesOtherThan(word, ' '), blank) << code << " at " << place << " among " << int(neighbour);
      }
    }
  }
}

TEST(ByteWords, TheFirstMarkedByteInMemoryOrder) {
  for (std::size_t first = 0; first < 8; ++first) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = first; i < 8; ++i) bytes[i] = 0x80;  // the later ones marked too
    EXPECT_EQ(FirstMarkedByte(LoadWord(bytes.data())), first);
  }
}

}  // namespace
}  // namespace trevanik
