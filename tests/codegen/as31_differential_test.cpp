// as31_differential_test.cpp - the whole 8051 instruction set against the as31 assembler
//
// One description table yields the same program twice, in this assembler's
// syntax and in as31's; both memory images must agree byte for byte, and
// every defined opcode must start some instruction of the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/as31_forms.h"
#include "support/as31.h"
#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik {
namespace {

// The forms of codegen/as31_forms.h: a row with {n} or {p} stands for eight
// instructions ({p}: a target in each 256-byte page of the 2 KB block), a
// row with {i} for two.

// Data directives, after the instructions.
struct DataLine {
  std::string_view trevanik;
  std::string_view as31;
  std::uint16_t size;
};
constexpr DataLine kData[] = {
    {"DB 'Hello',0DH,0AH,0",   ".byte \"Hello\",0DH,0AH,0",  8},
    {"DB 0FFH,-1,7FH",         ".byte 0FFH,-1,7FH",          3},
    {"DW 1234H,0ABCDH,0",      ".word 1234H,0ABCDH,0",       6},
};

// The 394 instruction bytes and 17 data bytes run from 0400H to 059AH. AJMP and ACALL take their
// upper five address bits from the following instruction, so every one of them can reach a target
// in 0000H..07FFH only while the program stays in that block.
constexpr std::uint16_t kOrigin = 0x0400;  // the whole program stays in the block 0000H..07FFH

// The generated program: both texts and where each instruction starts.
struct Program {
  std::string trevanik;
  std::string as31;
  // In ascending address order, which LineAt relies on; the data directives are not entered.
  std::vector<std::pair<std::uint16_t, std::string>> instructions;  // address, text
};

// The leading 0 keeps a value such as 0FFH from being read as a name, and the mask holds the text
// to four characters.
std::string Hex8(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0%02XH", value & 0xFF);
  return text;
}

std::string Hex16(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0%04XH", value & 0xFFFF);
  return text;
}

// The search resumes behind the inserted value, so text that has been put in is not scanned again.
void Replace(std::string& text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// Both tests get the same program from this, since the generator is local and its seed fixed. Each
// variant draws seven bytes and one offset whether its form uses them or not, so an added row
// gives the rows after it other operands.
Program Generate() {
  // Operand values: the edges first, then a fixed pseudo-random walk.
  std::minstd_rand random(8051);
  constexpr unsigned kEdgeBytes[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
  constexpr int kEdgeOffsets[] = {-128, 127, 0, -1, 1, -2};
  unsigned byteDraws = 0;
  unsigned offsetDraws = 0;
  const auto nextByte = [&] {
    const unsigned n = byteDraws++;
    return n < std::size(kEdgeBytes) ? kEdgeBytes[n] : static_cast<unsigned>(random() & 0xFF);
  };
  const auto nextOffset = [&] {
    const unsigned n = offsetDraws++;
    return n < std::size(kEdgeOffsets) ? kEdgeOffsets[n]
                                       : static_cast<int>(random() % 256) - 128;
  };

  Program program;
  const std::string origin = Hex16(kOrigin);
  program.trevanik = "\tORG " + origin + "\r\n";
  program.as31 = "\t.org " + origin + "\n";
  std::uint16_t location = kOrigin;
  for (const testing::As31Form& form : testing::kAs31Forms) {
    const std::string_view pattern = form.trevanik;
    const bool eight = pattern.find("{n}") != std::string_view::npos ||
                       pattern.find("{p}") != std::string_view::npos;
    // 18 rows stand for eight instructions, 18 for two and 75 for one: 144 + 36 + 75 = 255.
    const int variants = eight ? 8 : pattern.find("{i}") != std::string_view::npos ? 2 : 1;
    for (int variant = 0; variant < variants; ++variant) {
      const std::string reg = std::to_string(variant);
      // AJMP and ACALL hold address bits 8 to 10 in the top of the opcode, so the page picks the
      // opcode: for AJMP, variant 3 with the byte 7FH gives target 037FH and opcode 61H.
      const std::string page = Hex16(static_cast<unsigned>(variant) * 0x100 + nextByte());
      const std::string direct = Hex8(nextByte());
      const std::string direct2 = Hex8(nextByte());
      const std::string bit = Hex8(nextByte());
      const std::string data = Hex8(nextByte());
      // Drawn in a statement of its own, because C++ does not fix which operand of | is evaluated
      // first; two draws in one expression could swap the bytes between compilers.
      const unsigned high = nextByte();
      const std::string word = Hex16(high << 8 | nextByte());
      // A relative jump counts from the instruction after it: a 2-byte form at 0500H with offset
      // -128 gets the target 0482H.
      const std::string target =
          Hex16(static_cast<unsigned>(location + form.size + nextOffset()));
      std::string texts[2] = {std::string(form.trevanik), std::string(form.as31)};
      for (std::string& text : texts) {
        Replace(text, "{n}", reg);
        Replace(text, "{i}", reg);
        Replace(text, "{p}", page);
        Replace(text, "{d}", direct);
        Replace(text, "{e}", direct2);
        Replace(text, "{b}", bit);
        Replace(text, "{#}", data);
        Replace(text, "{w}", word);
        Replace(text, "{r}", target);
      }
      program.trevanik += "\t" + texts[0] + "\r\n";
      program.as31 += "\t" + texts[1] + "\n";
      program.instructions.emplace_back(location, texts[0]);
      // The address comes from the table's size, not from either assembler's output, so a wrong
      // size there misplaces every later start and relative target.
      location = static_cast<std::uint16_t>(location + form.size);
    }
  }
  for (const DataLine& data : kData) {
    program.trevanik += "\t" + std::string(data.trevanik) + "\r\n";
    program.as31 += "\t" + std::string(data.as31) + "\n";
  }
  program.trevanik += "\tEND\r\n";
  program.as31 += "\t.end\n";
  return program;
}

// The source line whose instruction covers `address`.
std::string LineAt(const Program& program, std::uint32_t address) {
  std::string found = "(data)";
  for (const auto& [start, text] : program.instructions) {
    // The last start not above the address wins: for 0402H that is the AJMP at 0401H, as the next
    // instruction starts at 0403H.
    if (start <= address) found = Hex16(start) + " " + text;
  }
  return found;
}

TEST(As31DifferentialTest, WholeInstructionSetGivesTheSameImage) {
  ASSERT_TRUE(testing::As31Installed())
      << "the as31 assembler (Debian package as31) is needed for this test";
  const Program program = Generate();

  const testing::AssemblyRun run = testing::Assemble(program.trevanik, ".00Z");
  EXPECT_EQ(run.status, kExitClean) << run.console;
  ASSERT_TRUE(run.hex.has_value()) << run.console;
  std::string error;
  const auto ours = testing::ParseIntelHex(*run.hex, &error);
  ASSERT_TRUE(ours.has_value()) << error;

  const testing::As31Run peerRun = testing::RunAs31(program.as31);
  EXPECT_EQ(peerRun.status, 0) << "as31 failed:\n" << peerRun.messages;
  const std::string& peerHex = peerRun.hex;
  ASSERT_FALSE(peerHex.empty());
  const auto peer = testing::ParseIntelHex(peerHex, &error);
  ASSERT_TRUE(peer.has_value()) << error;

  EXPECT_EQ(ours->memory.size(), peer->memory.size());
  int shown = 0;
  // This pass finds bytes that differ or that only as31 has; the loop after it finds those that
  // only this assembler has.
  for (const auto& [address, byte] : peer->memory) {
    const auto mine = ours->memory.find(address);
    if (mine != ours->memory.end() && mine->second == byte) continue;
    // The count is shared with the second loop: a 21st difference leaves it at 21, so nothing more
    // is printed there, and the test has failed already.
    if (++shown > 20) break;
    ADD_FAILURE() << "at " << Hex16(address) << " in " << LineAt(program, address) << ": as31 has "
                  << Hex8(byte) << ", this assembler "
                  << (mine == ours->memory.end() ? std::string("nothing") : Hex8(mine->second));
  }
  for (const auto& [address, byte] : ours->memory) {
    if (peer->memory.count(address) == 0 && ++shown <= 20) {
      ADD_FAILURE() << "at " << Hex16(address) << " only this assembler has " << Hex8(byte);
    }
  }
}

TEST(As31DifferentialTest, EveryDefinedOpcodeStartsAnInstruction) {
  const Program program = Generate();
  const testing::AssemblyRun run = testing::Assemble(program.trevanik, ".00Z");
  ASSERT_TRUE(run.hex.has_value()) << run.console;
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  std::set<unsigned> opcodes;
  // Only the byte at each recorded start counts as an opcode; operand bytes with the same value
  // must not fill a gap.
  for (const auto& [address, text] : program.instructions) {
    const auto at = image->memory.find(address);
    ASSERT_NE(at, image->memory.end()) << text;
    opcodes.insert(at->second);
  }
  for (unsigned opcode = 0; opcode <= 0xFF; ++opcode) {
    if (opcode == 0xA5) {
      EXPECT_EQ(opcodes.count(opcode), 0u) << "A5H is no 8051 opcode";
    } else {
      EXPECT_EQ(opcodes.count(opcode), 1u) << "no instruction starts with " << Hex8(opcode);
    }
  }
  // The set above hides repeats; 255 instructions for 255 defined opcodes means that each opcode
  // starts exactly one.
  EXPECT_EQ(program.instructions.size(), 255u);
}

}  // namespace
}  // namespace trevanik
