// symbol_table_test.cpp - the symbol table: predefined names, order, significance, growth
#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "os/os_services.h"
#include "source/source_reader.h"
#include "support/harness.h"

namespace trevanik {
namespace {

// The name as ReadName leaves it, read from a line holding `text`.
NameBuffer ReadFromLine(std::string_view text) {
  LineBuffer line;
  for (std::size_t i = 0; i < text.size(); ++i) line.chars[i] = static_cast<std::uint8_t>(text[i]);
  // The carriage return ends the name, as at the end of a real source line, and is not counted in
  // the length.
  line.chars[text.size()] = kCarriageReturn;
  line.length = text.size();
  NameBuffer name;
  ReadName(line, 0, name);
  return name;
}

// Copies the names out of the table, so that a list can still be compared after its table is gone,
// as the hash seed test does.
std::vector<std::string> NamesInOrder(const SymbolTable& table) {
  std::vector<std::string> names;
  for (const SymbolTable::Entry* entry : table.InOrder()) names.push_back(entry->name);
  return names;
}

// The expected values are written out here apart from the table under test, so a change to a
// predefined name there fails a test.
struct Predefined {
  std::string_view name;
  std::uint16_t value;
};

// The 8051 register and bit names, in stored order.
const std::vector<Predefined> kExpectedPredefined = {
    {"AC", 0xD6},   {"ACC", 0xE0},  {"B", 0xF0},    {"CY", 0xD7},   {"DPH", 0x83},
    {"DPL", 0x82},  {"EA", 0xAF},   {"ES", 0xAC},   {"ET0", 0xA9},  {"ET1", 0xAB},
    {"EX0", 0xA8},  {"EX1", 0xAA},  {"F0", 0xD5},   {"IE", 0xA8},   {"IE0", 0x89},
    {"IE1", 0x8B},  {"IEC", 0xA8},  {"INT0", 0xB2}, {"INT1", 0xB3}, {"IP", 0xB8},
    {"IPC", 0xB8},  {"IT0", 0x88},  {"IT1", 0x8A},  {"OV", 0xD2},   {"P", 0xD0},
    {"P0", 0x80},   {"P1", 0x90},   {"P2", 0xA0},   {"P3", 0xB0},   {"PCON", 0x87}, {"PS", 0xBC},
    {"PSW", 0xD0},  {"PT0", 0xB9},  {"PT1", 0xBB},  {"PX0", 0xB8},  {"PX1", 0xBA},
    {"RB8", 0x9A},  {"RD", 0xB7},   {"REN", 0x9C},  {"RI", 0x98},   {"RS0", 0xD3},
    {"RS1", 0xD4},  {"RXD", 0xB0},  {"SBUF", 0x99}, {"SCON", 0x98}, {"SM0", 0x9F},
    {"SM1", 0x9E},  {"SM2", 0x9D},  {"SP", 0x81},   {"T0", 0xB4},   {"T1", 0xB5},
    {"TB8", 0x9B},  {"TCON", 0x88}, {"TF0", 0x8D},  {"TF1", 0x8F},  {"TH0", 0x8C},
    {"TH1", 0x8D},  {"TI", 0x99},   {"TL0", 0x8A},  {"TL1", 0x8B},  {"TMOD", 0x89},
    {"TR0", 0x8C},  {"TR1", 0x8E},  {"TXD", 0xB1},  {"WR", 0xB6},
};

TEST(SymbolTableTest, StartsWithThePredefinedNamesInStoredOrder) {
  const SymbolTable table;
  // Both sizes are asserted before the walk because the loop indexes the expected list by
  // position; a longer table would run past its end.
  ASSERT_EQ(table.size(), 65u);
  ASSERT_EQ(kExpectedPredefined.size(), 65u);
  std::size_t i = 0;
  for (const SymbolTable::Entry* entry : table.InOrder()) {
    const auto& [name, data] = *entry;
    SCOPED_TRACE(std::string(kExpectedPredefined[i].name));
    EXPECT_EQ(name, kExpectedPredefined[i].name);
    EXPECT_EQ(data.value, kExpectedPredefined[i].value);
    EXPECT_EQ(data.flags, symbol_flag::kUnreferencedMark);
    ++i;
  }
}

// Makes three kinds of change, an added name, a cleared flag and an overwritten value, because a
// Reset that only dropped added names would pass a check of the size alone.
TEST(SymbolTableTest, ResetLeavesOnlyThePredefinedNames) {
  SymbolTable table;
  table.Insert(ReadFromLine("LOOP"), SymbolData{0x0100, 0});
  table.Find(ReadFromLine("ACC"))->flags = 0x00;
  table.Find(ReadFromLine("TMOD"))->value = 0x1234;
  table.Reset();
  EXPECT_EQ(table.size(), 65u);
  EXPECT_EQ(table.Find("LOOP"), nullptr);
  EXPECT_EQ(table.Find("ACC")->flags, symbol_flag::kUnreferencedMark);
  EXPECT_EQ(table.Find("TMOD")->value, 0x89);
}

// The order is that of the character codes: digits, then '?', then capitals, then '_', so P9 < P?
// < PA < P_. The last two names first differ at their 17th character, which shows that the
// comparison goes on that far.
TEST(SymbolTableTest, NamesOrderByteByByteWithPrefixesFirst) {
  const std::vector<std::string> ascending = {"P",   "P0",  "P1",  "P9", "P?", "PA",  "PS",
                                              "PSW", "PSX", "PT0", "P_", "Q",  "QABCDEFGHIJKLMNOP",
                                              "QABCDEFGHIJKLMNOQ"};
  SymbolTable table;
  // Entering the names in descending order keeps the expected order from arising by insertion
  // alone. P, P0, P1, PS, PSW and PT0 are predefined and must not be inserted a second time.
  for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) {
    if (table.Find(*it) == nullptr) table.Insert(ReadFromLine(*it), SymbolData{});
  }
  std::vector<std::string> listed;
  // Other predefined names, such as P2 and PCON, lie between the listed ones, so they are filtered
  // out before comparing.
  for (const std::string& name : NamesInOrder(table)) {
    if (std::find(ascending.begin(), ascending.end(), name) != ascending.end()) listed.push_back(name);
  }
  EXPECT_EQ(listed, ascending);
}

// The buffer first takes the seven characters at column 0, then the two at column 8. Find must go
// by the current length alone, or the leftovers would keep it from matching an AB that was read
// into a fresh buffer.
TEST(SymbolTableTest, EqualNamesIgnoreWhatABufferHeldBefore) {
  LineBuffer line;
  const std::string_view text = "ABCDEFG AB";
  for (std::size_t i = 0; i < text.size(); ++i) line.chars[i] = static_cast<std::uint8_t>(text[i]);
  line.chars[text.size()] = kCarriageReturn;
  NameBuffer name;
  ReadName(line, 0, name);
  ReadName(line, 8, name);  // leaves CDEFG behind the two characters
  ASSERT_EQ(name.View(), "AB");
  SymbolTable table;
  table.Insert(ReadFromLine("AB"), SymbolData{0x1234, 0});
  ASSERT_NE(table.Find(name), nullptr);
  EXPECT_EQ(table.Find(name)->value, 0x1234);
}

TEST(SymbolTableTest, InsertedNamesTakeTheirPlaceInOrder) {
  SymbolTable table;
  for (std::string_view text : {"PSX", "ZZ", "A", "AC0", "P?", "P_", "_X", "Q9"}) {
    table.Insert(ReadFromLine(text), SymbolData{0x1234, 0});
  }
  const std::vector<std::string> names = NamesInOrder(table);
  // The 65 predefined names and the 8 inserted above.
  ASSERT_EQ(names.size(), 73u);
  EXPECT_EQ(names.front(), "A");
  EXPECT_EQ(names.back(), "_X");  // '_' sorts after every letter
  // Answers the name listed right after the given one, or "(none)" when that name is last or
  // absent, so a misplaced name shows up as a failed comparison.
  auto next = [&](std::string_view after) {
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      if (names[i] == after) return names[i + 1];
    }
    return std::string("(none)");
  };
  EXPECT_EQ(next("A"), "AC");
  EXPECT_EQ(next("AC"), "AC0");
  EXPECT_EQ(next("AC0"), "ACC");
  EXPECT_EQ(next("P3"), "P?");
  EXPECT_EQ(next("P?"), "PCON");
  EXPECT_EQ(next("PSW"), "PSX");
  EXPECT_EQ(next("PSX"), "PT0");
  EXPECT_EQ(next("PX1"), "P_");
  EXPECT_EQ(next("P_"), "Q9");
  EXPECT_EQ(next("Q9"), "RB8");
  EXPECT_EQ(next("WR"), "ZZ");
}

// P, PS and PSW are prefixes of one another, yet each must give its own value. The absent names
// probe every side of the order: AB before the first stored name, PSX between two, WRX and ZZZ
// after the last.
TEST(SymbolTableTest, FindsExactNamesOnly) {
  SymbolTable table;
  EXPECT_EQ(table.Find(ReadFromLine("P"))->value, 0xD0);
  EXPECT_EQ(table.Find(ReadFromLine("PS"))->value, 0xBC);
  EXPECT_EQ(table.Find(ReadFromLine("PSW"))->value, 0xD0);
  EXPECT_EQ(table.Find(ReadFromLine("PSX")), nullptr);
  EXPECT_EQ(table.Find(ReadFromLine("WRX")), nullptr);
  EXPECT_EQ(table.Find(ReadFromLine("AB")), nullptr);
  EXPECT_EQ(table.Find("ZZZ"), nullptr);
}

// The folding is done by ReadName. Looking up the literal "LOOP_1?" shows that the stored name
// itself is in capitals, with the digit, '_' and '?' left as they were.
TEST(SymbolTableTest, ReadNameFoldsCase) {
  SymbolTable table;
  for (std::string_view text : {"ACC", "acc", "Acc", "aCC"}) {
    SCOPED_TRACE(std::string(text));
    const SymbolData* found = table.Find(ReadFromLine(text));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value, 0xE0);
  }
  table.Insert(ReadFromLine("loop_1?"), SymbolData{0x0100, 0});
  EXPECT_NE(table.Find("LOOP_1?"), nullptr);
  EXPECT_NE(table.Find(ReadFromLine("Loop_1?")), nullptr);
}

TEST(SymbolTableTest, EveryCharacterOfANameIsSignificant) {
  SymbolTable table;
  const NameBuffer twenty = ReadFromLine("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(twenty.View(), "ABCDEFGHIJKLMNOPQRST");
  table.Insert(twenty, SymbolData{0x4321, 0});
  // AB sorts before AC, the first predefined name, so the long name leads the list.
  EXPECT_EQ(NamesInOrder(table).front(), "ABCDEFGHIJKLMNOPQRST");
  const SymbolData* same = table.Find(ReadFromLine("abcdefghijklmnopqrst"));
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->value, 0x4321);
  // This name shares its first 15 characters with the stored one; the two after it are the stored
  // name cut to 19 and to 15. A table that compared only a leading part would find one of them.
  EXPECT_EQ(table.Find(ReadFromLine("abcdefghijklmnoXYZ")), nullptr);
  EXPECT_EQ(table.Find("ABCDEFGHIJKLMNOPQRS"), nullptr);
  EXPECT_EQ(table.Find("ABCDEFGHIJKLMNO"), nullptr);
  const std::string longest(kLineTextRoom, 'L');  // a name as long as a line
  EXPECT_EQ(ReadFromLine(longest).View(), longest);
  // Only one name was inserted: neither the failed lookups nor reading the longest name may add an
  // entry.
  EXPECT_EQ(table.size(), 66u);
}

TEST(SymbolTableTest, HundredThousandNamesStaySortedAndFound) {
  constexpr std::size_t kCount = 100000;
  // Distinct names N0000.. in a scrambled order (7919 is prime to kCount).
  auto nameOf = [](std::size_t n) {
    // Writes n as five base-36 digits, lowest first, so 37 becomes N11000. Five digits tell apart
    // far more than kCount numbers, and with the lowest first the order of the names differs from
    // the order of the numbers.
    std::string text = "N";
    for (int digit = 0; digit < 5; ++digit, n /= 36) {
      text += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36];
    }
    return text;
  };
  SymbolTable table;
  for (std::size_t i = 0; i < kCount; ++i) {
    // Since 7919 shares no factor with kCount, each n comes up exactly once; i = 13 gives 102947 %
    // 100000 = 2947.
    const std::size_t n = (i * 7919) % kCount;
    const NameBuffer name = ReadFromLine(nameOf(n));
    ASSERT_EQ(table.Find(name), nullptr);
    // The value keeps only the low 16 bits of n, so 70000 is stored as 4464. The check at the end
    // casts in the same way.
    table.Insert(name, SymbolData{static_cast<std::uint16_t>(n), 0});
  }
  ASSERT_EQ(table.size(), kCount + 65);

  std::size_t count = 0;
  const std::string* previous = nullptr;
  for (const SymbolTable::Entry* entry : table.InOrder()) {
    if (previous != nullptr) {
      // Strictly less, so a name listed twice fails here as well as one out of order.
      ASSERT_LT(*previous, entry->name);
    }
    previous = &entry->name;
    ++count;
  }
  EXPECT_EQ(count, kCount + 65);
  // Steps of 997 look up 101 names spread over the whole range, the first being n = 0.
  for (std::size_t n = 0; n < kCount; n += 997) {
    const SymbolData* found = table.Find(nameOf(n));
    ASSERT_NE(found, nullptr) << nameOf(n);
    EXPECT_EQ(found->value, static_cast<std::uint16_t>(n));
  }
}

// The seed of the run decides only where names lie in the index: the
// same names are found, in the same order, with any seed, also when the
// seed changes after they were entered; and a whole run writes the same.
TEST(SymbolTableTest, TheHashSeedChangesNothingButWhereNamesLie) {
  // The lengths lie on and around 8 and 16 characters: EXACTLY8 has 8, COUNTER_8 has 9,
  // SIXTEEN_CHARS_AB has 16 and the next one more.
  const std::vector<std::string> names = {"A", "LOOP", "COUNTER_8", "EXACTLY8", "SIXTEEN_CHARS_AB",
                                          "A_NAME_OF_MORE_THAN_SIXTEEN_CHARACTERS", "Q?_1"};
  std::vector<std::vector<std::string>> orders;
  for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0xDEADBEEFCAFEF00D}}) {
    SymbolTable table;
    table.SetHashSeed(seed);
    for (std::size_t i = 0; i < names.size(); ++i) {
      table.Insert(ReadFromLine(names[i]), SymbolData{static_cast<std::uint16_t>(i), 0});
    }
    // Changes the seed while the table is full. The product may wrap in 64 bits, but the new seed
    // always differs from the old one, so the lookups below meet names that were entered under
    // another seed.
    table.SetHashSeed(seed * 3 + 7);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const SymbolData* found = table.Find(names[i]);
      ASSERT_NE(found, nullptr) << names[i] << " seed " << seed;
      EXPECT_EQ(found->value, i);
    }
    EXPECT_NE(table.Find("ACC"), nullptr);
    EXPECT_EQ(table.Find("NOWHERE"), nullptr);
    orders.push_back(NamesInOrder(table));
  }
  EXPECT_EQ(orders[0], orders[1]);
  EXPECT_EQ(orders[0], orders[2]);

  std::string source;
  // 7 shares no factor with 3000, so each of N0 to N2999 is defined exactly once, in scrambled
  // order. N17 comes at i = 431, as 3017 % 3000 = 17, and so has the value 431.
  for (int i = 0; i < 3000; ++i) source += "N" + std::to_string(i * 7 % 3000) + "\tEQU\t" + std::to_string(i) + "\r\n";
  // UNDEFINED has no definition, so the run also has an error to report and ends with kExitFaulty.
  source += "\tMOV\tA,#N17\r\n\tMOV\tA,#UNDEFINED\r\n\tEND\r\n";
  const auto withSeed = [&source](std::uint64_t seed) {
    // Setup runs before the assembler starts, so the host already holds the seed when the program
    // begins.
    return testing::Assemble(source, "", [seed](MemoryOs& os) { os.SetHashSeed(seed); });
  };
  const testing::AssemblyRun first = withSeed(1);
  const testing::AssemblyRun second = withSeed(0x8051805180518051);
  EXPECT_EQ(first.status, kExitFaulty);
  EXPECT_EQ(first.console, second.console);
  EXPECT_EQ(first.hex, second.hex);
  EXPECT_EQ(first.prn, second.prn);
}

}  // namespace
}  // namespace trevanik
