// as31_sweep_test.cpp - every instruction mnemonic with every operand kind, against the as31 assembler
//
// Each statement stands at an address of its own, written in this
// assembler's syntax and in as31's. Where as31 takes a statement without a
// word, this assembler must give the same bytes and no letter; where as31
// rejects it, an error letter, except for the generic JMP and CALL with an
// address, which as31 does not know and which are LJMP and LCALL here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "statement/keyword_tables.h"
#include "support/as31.h"
#include "support/harness.h"

namespace trevanik {
namespace {

// One kind of operand, as each assembler writes it. A plain expression is
// written twice: as a small number (a direct address, a bit, or a code
// address near the start) and as the statement's own address (a code
// address always in reach).
struct OperandText {
  std::string_view trevanik;
  std::string_view as31;
};
constexpr OperandText kOperands[] = {
    {"A",       "a"},        {"R5",      "r5"},       {"@R1",     "@r1"},      {"@R4",     "@r4"},
    {"#30H",    "#30h"},     {"30H",     "30h"},      {"$",       "*"},        {"20H.1",   "20h.1"},
    {"/20H.1",  "/20h.1"},   {"C",       "c"},        {"AB",      "ab"},       {"DPTR",    "dptr"},
    {"@DPTR",   "@dptr"},    {"@A+DPTR", "@a+dptr"},  {"@A+PC",   "@a+pc"},    {"@30H",    "@30h"},
    {"#R3",     "#r3"},
};
constexpr std::size_t kKinds = std::size(kOperands);
constexpr std::size_t kPlainNumber = 5;  // 30H, the third operand of a statement with three

constexpr std::uint16_t kSpacing = 4;        // bytes between statements: the longest has 3
constexpr std::size_t kPerRun = 0x10000 / kSpacing;  // statements in one as31 run

struct Statement {
  std::string mnemonic;  // as this assembler writes it
  std::vector<std::size_t> operands;
  std::string Text(bool as31) const {
    std::string text = as31 ? Lower(mnemonic) : mnemonic;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      text += i == 0 ? " " : ",";
      const OperandText& operand = kOperands[operands[i]];
      text += as31 ? operand.as31 : operand.trevanik;
    }
    return text;
  }
  static std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
};

// Every instruction mnemonic with no operand, every kind, every pair of
// kinds, and a third operand: every triple for CJNE, a number behind every
// pair for the rest.
std::vector<Statement> Sweep() {
  std::vector<Statement> sweep;
  for (const auto& entry : kMnemonicTable) {
    const std::uint8_t cls = entry.data[0];
    if (cls <= instruction_class::kEndif || cls == instruction_class::kElse) continue;  // a directive
    const std::string name(entry.name);
    sweep.push_back({name, {}});
    for (std::size_t a = 0; a < kKinds; ++a) {
      sweep.push_back({name, {a}});
      for (std::size_t b = 0; b < kKinds; ++b) {
        sweep.push_back({name, {a, b}});
        if (cls != instruction_class::kCjne) {
          sweep.push_back({name, {a, b, kPlainNumber}});
          continue;
        }
        for (std::size_t c = 0; c < kKinds; ++c) sweep.push_back({name, {a, b, c}});
      }
    }
  }
  return sweep;
}

std::uint16_t AddressOf(std::size_t n) { return static_cast<std::uint16_t>((n % kPerRun) * kSpacing); }

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// The source as31 reads: each statement behind an ORG of its own, so that
// statement k of the run stands on line 2k+2.
std::string As31Source(const std::vector<Statement>& sweep, const std::vector<std::size_t>& run) {
  std::string source;
  for (const std::size_t n : run) source += "\t.org 0x" + Hex4(AddressOf(n)) + "\n\t" + sweep[n].Text(true) + "\n";
  return source + "\t.end\n";
}

// The statements of `run` that as31 names in a message ("line N").
std::set<std::size_t> Rejected(const std::string& messages, const std::vector<std::size_t>& run) {
  std::set<std::size_t> rejected;
  for (std::size_t at = messages.find("line "); at != std::string::npos; at = messages.find("line ", at + 1)) {
    const std::size_t line = std::stoul(messages.substr(at + 5));
    if (line >= 2 && line % 2 == 0 && line / 2 - 1 < run.size()) rejected.insert(run[line / 2 - 1]);
  }
  return rejected;
}

// The bytes of every statement of `run` from as31's listing: its line
// 2k+1 (0-based) is "AAAA: bb bb ... source".
std::map<std::size_t, std::vector<std::uint8_t>> ListedBytes(const std::string& listing,
                                                              const std::vector<std::size_t>& run) {
  std::map<std::size_t, std::vector<std::uint8_t>> bytes;
  std::istringstream in(listing);
  std::string line;
  for (std::size_t index = 0; std::getline(in, line); ++index) {
    if (index % 2 == 0 || index / 2 >= run.size()) continue;
    std::vector<std::uint8_t>& out = bytes[run[index / 2]];
    for (std::size_t at = 6; at + 2 < line.size() && line[at] != ' ' && line[at + 2] == ' '; at += 3) {
      out.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(at, 2), nullptr, 16)));
    }
  }
  return bytes;
}

// What as31 makes of every statement: its bytes, or nothing when it rejects
// it. A run with messages loses the statements they name and goes again,
// until one passes and gives its listing.
std::map<std::size_t, std::vector<std::uint8_t>> As31Accepts(const std::vector<Statement>& sweep) {
  std::map<std::size_t, std::vector<std::uint8_t>> accepted;
  for (std::size_t first = 0; first < sweep.size(); first += kPerRun) {
    std::vector<std::size_t> run;
    for (std::size_t n = first; n < sweep.size() && n < first + kPerRun; ++n) run.push_back(n);
    for (int attempt = 0; attempt < 4 && !run.empty(); ++attempt) {
      const testing::As31Run result = testing::RunAs31(As31Source(sweep, run), true);
      const std::set<std::size_t> rejected = Rejected(result.messages, run);
      if (result.status == 0) {
        const auto bytes = ListedBytes(result.listing, run);
        accepted.insert(bytes.begin(), bytes.end());
        run.clear();
        break;
      }
      EXPECT_FALSE(rejected.empty()) << "as31 failed without naming a line:\n" << result.messages;
      if (rejected.empty()) return accepted;
      std::vector<std::size_t> rest;
      for (const std::size_t n : run) {
        if (rejected.count(n) == 0) rest.push_back(n);
      }
      run = rest;
    }
    EXPECT_TRUE(run.empty()) << "as31 did not settle on the statements it takes";
  }
  return accepted;
}

bool IsGenericJumpToAnAddress(const Statement& statement) {
  if (statement.mnemonic != "JMP" && statement.mnemonic != "CALL") return false;
  return statement.operands.size() == 1 && (statement.operands[0] == kPlainNumber || statement.operands[0] == 6);
}

TEST(As31SweepTest, EveryMnemonicWithEveryOperandKind) {
  ASSERT_TRUE(testing::As31Installed()) << "the as31 assembler (Debian package as31) is needed for this test";
  const std::vector<Statement> sweep = Sweep();
  ASSERT_EQ(sweep.size(), 44 * (1 + kKinds + 2 * kKinds * kKinds) + (1 + kKinds + kKinds * kKinds * (1 + kKinds)));
  const auto accepted = As31Accepts(sweep);
  std::set<std::string> taken;  // every mnemonic but CALL has forms as31 takes
  for (const auto& [n, bytes] : accepted) taken.insert(sweep[n].mnemonic);
  EXPECT_EQ(taken.size(), 44u);
  EXPECT_EQ(taken.count("CALL"), 0u);

  // For tools/compare-outputs: the sweep as a few whole sources, one
  // statement behind each ORG, rather than 31,000 of one line.
  for (std::size_t first = 0; first < sweep.size(); first += kPerRun) {
    std::string source;
    for (std::size_t n = first; n < sweep.size() && n < first + kPerRun; ++n) {
      source += "\tORG\t0" + Hex4(AddressOf(n)) + "H\r\n\t" + sweep[n].Text(false) + "\r\n";
    }
    testing::NoteSource(source + "\tEND\r\n");
  }

  testing::StatementRunner runner;
  runner.NoteEachStatement(false);
  int failures = 0;
  std::size_t generic = 0;
  for (std::size_t n = 0; n < sweep.size() && failures < 30; ++n) {
    runner.SetPass(3);  // nothing filled
    runner.SetLocation(AddressOf(n));
    const testing::LineResult ours = runner.Run(" " + sweep[n].Text(false));
    const std::string where = Hex4(AddressOf(n)) + " " + sweep[n].Text(false);
    const auto peer = accepted.find(n);
    if (peer != accepted.end()) {
      if (ours.letter != ' ' || ours.bytes != peer->second) {
        ++failures;
        ADD_FAILURE() << where << ": as31 takes it, this assembler gives letter '" << ours.letter << "' and "
                      << ours.bytes.size() << " bytes";
      }
    } else if (IsGenericJumpToAnAddress(sweep[n])) {
      ++generic;
      const std::uint16_t target = sweep[n].operands[0] == kPlainNumber ? 0x30 : AddressOf(n);
      const std::uint8_t opcode = sweep[n].mnemonic == "JMP" ? 0x02 : 0x12;
      EXPECT_EQ(ours.bytes, (std::vector<std::uint8_t>{opcode, static_cast<std::uint8_t>(target >> 8),
                                                       static_cast<std::uint8_t>(target & 0xFF)}))
          << where;
    } else if (ours.letter == ' ') {
      ++failures;
      ADD_FAILURE() << where << ": as31 rejects it, this assembler takes it without a letter";
    }
  }
  EXPECT_EQ(generic, 4u);  // JMP and CALL, each to 30H and to $
}

}  // namespace
}  // namespace trevanik
