// class_pattern_table_test.cpp - the rows of the class pattern table against the 8051 instruction set
#include "codegen/class_pattern_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace trevanik {
namespace {

// Every instruction row's opcode, and each opcode its rows fill (+ n for Rn,
// + i for @Ri, the page bits of addr11): the map of the 8051, once each,
// all but A5H.
TEST(ClassPatternTable, InstructionRowsFillTheOpcodeMapOnce) {
  std::multiset<unsigned> opcodes;
  for (const PatternEntry& row : kClassPatternTable) {
    const std::uint8_t mnemonic = MnemonicNumber(row.mnemonic);
    if (mnemonic == kNoMnemonic || kMnemonicTable[mnemonic].data[0] <= instruction_class::kEndif ||
        kMnemonicTable[mnemonic].data[0] == instruction_class::kElse) {
      continue;  // a directive
    }
    if (row.mnemonic == "CALL" || (row.mnemonic == "JMP" && row.forms[0] == OperandForm::kAddr16)) {
      continue;  // the generic jump and call: LJMP's and LCALL's opcodes
    }
    unsigned variants = 1;
    unsigned step = 1;
    for (const OperandForm form : row.forms) {
      if (form == OperandForm::kRn) variants = 8;
      if (form == OperandForm::kAtRi) variants = 2;
      if (form == OperandForm::kAddr11) {
        variants = 8;
        step = 0x20;
      }
    }
    for (unsigned v = 0; v < variants; ++v) opcodes.insert(row.opcode + v * step);
  }
  for (unsigned opcode = 0; opcode <= 0xFF; ++opcode) {
    EXPECT_EQ(opcodes.count(opcode), opcode == 0xA5 ? 0u : 1u) << std::hex << opcode;
  }
}

// A family's opcodes lie in its BaseOpcode's column of the map: the low
// nibble varies, or (for the one-byte instructions, AJMP and ACALL) the high.
TEST(ClassPatternTable, FamilyOpcodesFollowTheirBase) {
  for (const PatternEntry& row : kClassPatternTable) {
    const std::uint8_t mnemonic = MnemonicNumber(row.mnemonic);
    if (mnemonic == kNoMnemonic) continue;
    const std::uint8_t cls = kMnemonicTable[mnemonic].data[0];
    const std::uint8_t base = kMnemonicTable[mnemonic].data[1];
    SCOPED_TRACE(std::string(row.mnemonic));
    switch (cls) {
      case instruction_class::kOneByte:
        EXPECT_EQ(row.opcode, base);
        break;
      case instruction_class::kArithmetic:
      case instruction_class::kLogical:
        if (row.forms[0] != OperandForm::kC) {
          EXPECT_EQ(row.opcode & 0xF0, base);
        }
        break;
      case instruction_class::kStack:
      case instruction_class::kShortJump:
      case instruction_class::kAbsoluteJump:
      case instruction_class::kLongJump:
        EXPECT_EQ(row.opcode, base);
        break;
      default:
        break;
    }
  }
}

// Every word of the mnemonic field has a row.
TEST(ClassPatternTable, EveryMnemonicHasAForm) {
  std::set<std::string_view> named;
  for (const PatternEntry& row : kClassPatternTable) named.insert(row.mnemonic);
  for (const auto& entry : kMnemonicTable) EXPECT_EQ(named.count(entry.name), 1u) << entry.name;
  EXPECT_EQ(named.count(""), 1u);
}

// The index finds the row whose forms take the operands, and only that.
TEST(ClassPatternTable, IndexFindsExactlyTheRowsThatTake) {
  constexpr auto kKinds = static_cast<std::size_t>(OperandKind::kCount);
  for (std::size_t m = 0; m <= kMnemonicTable.size(); ++m) {
    const auto mnemonic = m == kMnemonicTable.size() ? kNoMnemonic : static_cast<std::uint8_t>(m);
    const std::string_view name = m == kMnemonicTable.size() ? "" : kMnemonicTable[m].name;
    for (std::size_t a = 0; a < kKinds; ++a) {
      for (std::size_t b = 0; b < kKinds; ++b) {
        for (std::size_t c = 0; c < kKinds; ++c) {
          std::array<Operand, kMostOperands> operands{};
          operands[0].kind = static_cast<OperandKind>(a);
          operands[1].kind = static_cast<OperandKind>(b);
          operands[2].kind = static_cast<OperandKind>(c);
          const PatternEntry* expected = nullptr;
          for (const PatternEntry& row : kClassPatternTable) {
            if (row.mnemonic == name && Takes(row.forms[0], operands[0].kind) &&
                Takes(row.forms[1], operands[1].kind) && Takes(row.forms[2], operands[2].kind)) {
              expected = &row;
            }
          }
          ASSERT_EQ(FindPattern(mnemonic, operands), expected) << name << " " << a << " " << b << " " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace trevanik
