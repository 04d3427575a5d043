// as31_differential_test.cpp - the whole 8051 instruction set against the as31 assembler
//
// One description table yields the same program twice, in this assembler's
// syntax and in as31's; both memory images must agree byte for byte, and
// every defined opcode must start some instruction of the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik {
namespace {

// One instruction form in both syntaxes. Placeholders:
//   {n}  R0..R7: the row stands for eight instructions
//   {i}  R0, R1: two instructions
//   {p}  a target in each of the eight 256-byte pages of the 2 KB block
//   {d} {e}  direct addresses   {b}  a bit address   {#}  8-bit data
//   {w}  a 16-bit address or data word   {r}  a relative target
struct Form {
  std::string_view trevanik;
  std::string_view as31;
  std::uint16_t size;
};

// In opcode order, row by row of the 8051 opcode map.
constexpr Form kForms[] = {
    // this assembler          as31                        size
    {"NOP",                    "nop",                      1},  // 00
    {"AJMP {p}",               "ajmp {p}",                 2},  // 01 21 .. E1
    {"LJMP {w}",               "ljmp {w}",                 3},  // 02
    {"RR A",                   "rr a",                     1},  // 03
    {"INC A",                  "inc a",                    1},  // 04
    {"INC {d}",                "inc {d}",                  2},  // 05
    {"INC @R{i}",              "inc @r{i}",                1},  // 06 07
    {"INC R{n}",               "inc r{n}",                 1},  // 08..0F
    {"JBC {b},{r}",            "jbc {b},{r}",              3},  // 10
    {"ACALL {p}",              "acall {p}",                2},  // 11 31 .. F1
    {"LCALL {w}",              "lcall {w}",                3},  // 12
    {"RRC A",                  "rrc a",                    1},  // 13
    {"DEC A",                  "dec a",                    1},  // 14
    {"DEC {d}",                "dec {d}",                  2},  // 15
    {"DEC @R{i}",              "dec @r{i}",                1},  // 16 17
    {"DEC R{n}",               "dec r{n}",                 1},  // 18..1F
    {"JB {b},{r}",             "jb {b},{r}",               3},  // 20
    {"RET",                    "ret",                      1},  // 22
    {"RL A",                   "rl a",                     1},  // 23
    {"ADD A,#{#}",             "add a,#{#}",               2},  // 24
    {"ADD A,{d}",              "add a,{d}",                2},  // 25
    {"ADD A,@R{i}",            "add a,@r{i}",              1},  // 26 27
    {"ADD A,R{n}",             "add a,r{n}",               1},  // 28..2F
    {"JNB {b},{r}",            "jnb {b},{r}",              3},  // 30
    {"RETI",                   "reti",                     1},  // 32
    {"RLC A",                  "rlc a",                    1},  // 33
    {"ADDC A,#{#}",            "addc a,#{#}",              2},  // 34
    {"ADDC A,{d}",             "addc a,{d}",               2},  // 35
    {"ADDC A,@R{i}",           "addc a,@r{i}",             1},  // 36 37
    {"ADDC A,R{n}",            "addc a,r{n}",              1},  // 38..3F
    {"JC {r}",                 "jc {r}",                   2},  // 40
    {"ORL {d},A",              "orl {d},a",                2},  // 42
    {"ORL {d},#{#}",           "orl {d},#{#}",             3},  // 43
    {"ORL A,#{#}",             "orl a,#{#}",               2},  // 44
    {"ORL A,{d}",              "orl a,{d}",                2},  // 45
    {"ORL A,@R{i}",            "orl a,@r{i}",              1},  // 46 47
    {"ORL A,R{n}",             "orl a,r{n}",               1},  // 48..4F
    {"JNC {r}",                "jnc {r}",                  2},  // 50
    {"ANL {d},A",              "anl {d},a",                2},  // 52
    {"ANL {d},#{#}",           "anl {d},#{#}",             3},  // 53
    {"ANL A,#{#}",             "anl a,#{#}",               2},  // 54
    {"ANL A,{d}",              "anl a,{d}",                2},  // 55
    {"ANL A,@R{i}",            "anl a,@r{i}",              1},  // 56 57
    {"ANL A,R{n}",             "anl a,r{n}",               1},  // 58..5F
    {"JZ {r}",                 "jz {r}",                   2},  // 60
    {"XRL {d},A",              "xrl {d},a",                2},  // 62
    {"XRL {d},#{#}",           "xrl {d},#{#}",             3},  // 63
    {"XRL A,#{#}",             "xrl a,#{#}",               2},  // 64
    {"XRL A,{d}",              "xrl a,{d}",                2},  // 65
    {"XRL A,@R{i}",            "xrl a,@r{i}",              1},  // 66 67
    {"XRL A,R{n}",             "xrl a,r{n}",               1},  // 68..6F
    {"JNZ {r}",                "jnz {r}",                  2},  // 70
    {"ORL C,{b}",              "orl c,{b}",                2},  // 72
    {"JMP @A+DPTR",            "jmp @a+dptr",              1},  // 73
    {"MOV A,#{#}",             "mov a,#{#}",               2},  // 74
    {"MOV {d},#{#}",           "mov {d},#{#}",             3},  // 75
    {"MOV @R{i},#{#}",         "mov @r{i},#{#}",           2},  // 76 77
    {"MOV R{n},#{#}",          "mov r{n},#{#}",            2},  // 78..7F
    {"SJMP {r}",               "sjmp {r}",                 2},  // 80
    {"ANL C,{b}",              "anl c,{b}",                2},  // 82
    {"MOVC A,@A+PC",           "movc a,@a+pc",             1},  // 83
    {"DIV AB",                 "div ab",                   1},  // 84
    {"MOV {d},{e}",            "mov {d},{e}",              3},  // 85
    {"MOV {d},@R{i}",          "mov {d},@r{i}",            2},  // 86 87
    {"MOV {d},R{n}",           "mov {d},r{n}",             2},  // 88..8F
    {"MOV DPTR,#{w}",          "mov dptr,#{w}",            3},  // 90
    {"MOV {b},C",              "mov {b},c",                2},  // 92
    {"MOVC A,@A+DPTR",         "movc a,@a+dptr",           1},  // 93
    {"SUBB A,#{#}",            "subb a,#{#}",              2},  // 94
    {"SUBB A,{d}",             "subb a,{d}",               2},  // 95
    {"SUBB A,@R{i}",           "subb a,@r{i}",             1},  // 96 97
    {"SUBB A,R{n}",            "subb a,r{n}",              1},  // 98..9F
    {"ORL C,/{b}",             "orl c,/{b}",               2},  // A0
    {"MOV C,{b}",              "mov c,{b}",                2},  // A2
    {"INC DPTR",               "inc dptr",                 1},  // A3
    {"MUL AB",                 "mul ab",                   1},  // A4
    {"MOV @R{i},{d}",          "mov @r{i},{d}",            2},  // A6 A7
    {"MOV R{n},{d}",           "mov r{n},{d}",             2},  // A8..AF
    {"ANL C,/{b}",             "anl c,/{b}",               2},  // B0
    {"CPL {b}",                "cpl {b}",                  2},  // B2
    {"CPL C",                  "cpl c",                    1},  // B3
    {"CJNE A,#{#},{r}",        "cjne a,#{#},{r}",          3},  // B4
    {"CJNE A,{d},{r}",         "cjne a,{d},{r}",           3},  // B5
    {"CJNE @R{i},#{#},{r}",    "cjne @r{i},#{#},{r}",      3},  // B6 B7
    {"CJNE R{n},#{#},{r}",     "cjne r{n},#{#},{r}",       3},  // B8..BF
    {"PUSH {d}",               "push {d}",                 2},  // C0
    {"CLR {b}",                "clr {b}",                  2},  // C2
    {"CLR C",                  "clr c",                    1},  // C3
    {"SWAP A",                 "swap a",                   1},  // C4
    {"XCH A,{d}",              "xch a,{d}",                2},  // C5
    {"XCH A,@R{i}",            "xch a,@r{i}",              1},  // C6 C7
    {"XCH A,R{n}",             "xch a,r{n}",               1},  // C8..CF
    {"POP {d}",                "pop {d}",                  2},  // D0
    {"SETB {b}",               "setb {b}",                 2},  // D2
    {"SETB C",                 "setb c",                   1},  // D3
    {"DA A",                   "da a",                     1},  // D4
    {"DJNZ {d},{r}",           "djnz {d},{r}",             3},  // D5
    {"XCHD A,@R{i}",           "xchd a,@r{i}",             1},  // D6 D7
    {"DJNZ R{n},{r}",          "djnz r{n},{r}",            2},  // D8..DF
    {"MOVX A,@DPTR",           "movx a,@dptr",             1},  // E0
    {"MOVX A,@R{i}",           "movx a,@r{i}",             1},  // E2 E3
    {"CLR A",                  "clr a",                    1},  // E4
    {"MOV A,{d}",              "mov a,{d}",                2},  // E5
    {"MOV A,@R{i}",            "mov a,@r{i}",              1},  // E6 E7
    {"MOV A,R{n}",             "mov a,r{n}",               1},  // E8..EF
    {"MOVX @DPTR,A",           "movx @dptr,a",             1},  // F0
    {"MOVX @R{i},A",           "movx @r{i},a",             1},  // F2 F3
    {"CPL A",                  "cpl a",                    1},  // F4
    {"MOV {d},A",              "mov {d},a",                2},  // F5
    {"MOV @R{i},A",            "mov @r{i},a",              1},  // F6 F7
    {"MOV R{n},A",             "mov r{n},a",               1},  // F8..FF
};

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

constexpr std::uint16_t kOrigin = 0x0400;  // the whole program stays in the block 0000H..07FFH

// The generated program: both texts and where each instruction starts.
struct Program {
  std::string trevanik;
  std::string as31;
  std::vector<std::pair<std::uint16_t, std::string>> instructions;  // address, text
};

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

void Replace(std::string& text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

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
  for (const Form& form : kForms) {
    const std::string_view pattern = form.trevanik;
    const bool eight = pattern.find("{n}") != std::string_view::npos ||
                       pattern.find("{p}") != std::string_view::npos;
    const int variants = eight ? 8 : pattern.find("{i}") != std::string_view::npos ? 2 : 1;
    for (int variant = 0; variant < variants; ++variant) {
      const std::string reg = std::to_string(variant);
      const std::string page = Hex16(static_cast<unsigned>(variant) * 0x100 + nextByte());
      const std::string direct = Hex8(nextByte());
      const std::string direct2 = Hex8(nextByte());
      const std::string bit = Hex8(nextByte());
      const std::string data = Hex8(nextByte());
      const unsigned high = nextByte();
      const std::string word = Hex16(high << 8 | nextByte());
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

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Assembles the as31 text in a directory of its own; answers its HEX text
// (lines ended by CR LF) or fails the test.
std::string AssembleWithAs31(const std::string& source) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("trevanik-as31-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  {
    std::ofstream(dir / "prog.asm", std::ios::binary) << source;
  }
  const std::string command = "cd '" + dir.string() + "' && as31 prog.asm > as31.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(dir / "as31.log");
  const std::string hex = ReadFile(dir / "prog.hex");
  fs::remove_all(dir);
  EXPECT_EQ(status, 0) << "as31 failed:\n" << log;
  std::string crlf;
  for (char c : hex) {
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// The source line whose instruction covers `address`.
std::string LineAt(const Program& program, std::uint32_t address) {
  std::string found = "(data)";
  for (const auto& [start, text] : program.instructions) {
    if (start <= address) found = Hex16(start) + " " + text;
  }
  return found;
}

TEST(As31DifferentialTest, WholeInstructionSetGivesTheSameImage) {
  ASSERT_EQ(std::system("command -v as31 > /dev/null 2>&1"), 0)
      << "the as31 assembler (Debian package as31) is needed for this test";
  const Program program = Generate();

  const testing::AssemblyRun run = testing::Assemble(program.trevanik, ".00Z");
  EXPECT_EQ(run.status, kExitClean) << run.console;
  ASSERT_TRUE(run.hex.has_value()) << run.console;
  std::string error;
  const auto ours = testing::ParseIntelHex(*run.hex, &error);
  ASSERT_TRUE(ours.has_value()) << error;

  const std::string peerHex = AssembleWithAs31(program.as31);
  ASSERT_FALSE(peerHex.empty());
  const auto peer = testing::ParseIntelHex(peerHex, &error);
  ASSERT_TRUE(peer.has_value()) << error;

  EXPECT_EQ(ours->memory.size(), peer->memory.size());
  int shown = 0;
  for (const auto& [address, byte] : peer->memory) {
    const auto mine = ours->memory.find(address);
    if (mine != ours->memory.end() && mine->second == byte) continue;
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
  EXPECT_EQ(program.instructions.size(), 255u);
}

}  // namespace
}  // namespace trevanik
