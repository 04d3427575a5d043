// class_pattern_table_test.cpp - the operand patterns of every instruction class
#include "codegen/class_pattern_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace trevanik {
namespace {


struct PatternList {
  std::uint8_t instructionClass;
  std::vector<std::uint8_t> keys;  // each with its encoder
  bool anyKey;                     // every key is accepted, without an encoder
};

const PatternList kPatternLists[] = {
    {0, {}, true },
    {1, {}, true },
    {2, {}, true },
    {3, {}, true },
    {4, {0x00, 0x60}, false},
    {5,  {}, false},  // carried by no name
    {6, {}, true },
    {7, {0x60}, false},
    {8, {}, true },
    {9, {0x60}, false},
    {10, {0x00}, false},
    {11, {0x10, 0x30, 0x00}, false},
    {12, {0x12, 0x16}, false},
    {13, {0x12, 0x16, 0x61, 0x66, 0x36}, false},
    {14, {0x10, 0x20, 0x60, 0x30}, false},
    {15, {0x10, 0x20, 0x60}, false},
    {16, {0x10, 0x30, 0x60}, false},
    {17, {0x10, 0x30, 0x60}, false},
    {18, {0x12, 0x21, 0x16, 0x26, 0x61, 0x62, 0x66, 0x36, 0x63}, false},
    {19, {0x10}, false},
    {20, {0x12, 0x13, 0x21, 0x31}, false},
    {21, {0x60}, false},
    {22, {}, false},  // carried by no name
    {23, {0x12, 0x16}, false},
    {24, {0x12}, false},
    {25, {0x30, 0x60}, false},
    {26, {0x60, 0x66}, false},
    {27, {0x60}, false},
    {28, {0x60}, false},
    {29, {0x26, 0x66}, false},
    {30, {0x16, 0x26}, false},
    {31, {0x10, 0x60}, false},
    {32, {0x00}, false},
};

TEST(ClassPatternTable, EveryClassHasExactlyItsKeys) {
  ASSERT_EQ(std::size(kPatternLists), instruction_class::kCount);
  for (const PatternList& list : kPatternLists) {
    SCOPED_TRACE("class " + std::to_string(list.instructionClass));
    for (int key = 0; key < 256; ++key) {
      const PatternEntry* row = FindPattern(list.instructionClass, static_cast<std::uint8_t>(key));
      ASSERT_EQ(row, SearchPattern(list.instructionClass, static_cast<std::uint8_t>(key))) << key;  // the index
      const bool listed = std::find(list.keys.begin(), list.keys.end(), key) != list.keys.end();
      if (list.anyKey) {
        ASSERT_NE(row, nullptr) << key;
        EXPECT_EQ(row->encoder, nullptr) << key;
      } else if (listed) {
        ASSERT_NE(row, nullptr) << key;
        EXPECT_EQ(row->key, key);
        EXPECT_NE(row->encoder, nullptr) << key;
      } else {
        EXPECT_EQ(row, nullptr) << key;
      }
    }
  }
}

}  // namespace
}  // namespace trevanik
