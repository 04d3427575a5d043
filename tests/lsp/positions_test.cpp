// positions_test.cpp - positions in both encodings, and edits: surrogate pairs, line ends, clamping
#include "lsp/positions.h"

#include <gtest/gtest.h>

#include <string>

namespace trevanik::lsp {
namespace {

// Checks how byte offsets and positions of line and character turn into each other, and the edits
// made at such positions. Characters are counted in bytes for UTF-8 and in 16-bit units for
// UTF-16, while offsets are bytes of the text in both. Tables of cases drive OffsetOf, PositionOf
// and ApplyEdit, and one test takes each character start of a mixed text to its position and back.
// Positions outside the text are moved to the nearest end; only a range that ends before it starts
// is refused.
constexpr auto kUtf16 = PositionEncoding::kUtf16;
constexpr auto kUtf8 = PositionEncoding::kUtf8;

// U+00E4 (2 bytes, 1 unit), U+20AC (3 bytes, 1 unit), U+1F600 (4 bytes, a
// surrogate pair: 2 units).
constexpr char kAUmlaut[] = "\xC3\xA4";
constexpr char kEuro[] = "\xE2\x82\xAC";
constexpr char kGrin[] = "\xF0\x9F\x98\x80";

struct OffsetCase {
  const char* what;
  std::string text;
  Position position;
  PositionEncoding encoding;
  // In bytes from the start of the text, whichever encoding the position uses.
  std::size_t offset;
};

const OffsetCase kOffsetCases[] = {
    {"the start", "MOV A,#1", {0, 0}, kUtf16, 0},
    {"inside the first line", "MOV A,#1", {0, 4}, kUtf16, 4},
    {"the end of the text", "MOV A,#1", {0, 8}, kUtf16, 8},
    {"past the end of the last line", "MOV A,#1", {0, 99}, kUtf16, 8},
    {"a line past the last", "NOP\nNOP", {7, 1}, kUtf16, 7},
    {"after LF", "NOP\nRET", {1, 1}, kUtf16, 5},
    {"after CR LF", "NOP\r\nRET", {1, 1}, kUtf16, 6},
    {"after a lone CR", "NOP\rRET", {1, 1}, kUtf16, 5},
    {"past a line's end stops before CR LF", "NOP\r\nRET", {0, 9}, kUtf16, 3},
    {"past a line's end stops before a lone CR", "NOP\rRET", {0, 9}, kUtf16, 3},
    {"an empty line between", "A\n\nB", {2, 0}, kUtf16, 3},
    {"a last line that is empty", "A\n", {1, 0}, kUtf16, 2},
    {"CR CR LF is two line ends", "A\r\r\nB", {2, 0}, kUtf16, 4},
    {"a 2-byte character counts 1 unit", std::string(kAUmlaut) + "X", {0, 1}, kUtf16, 2},
    {"a 2-byte character counts 2 bytes", std::string(kAUmlaut) + "X", {0, 2}, kUtf8, 2},
    {"a 3-byte character counts 1 unit", std::string(kEuro) + "X", {0, 1}, kUtf16, 3},
    {"a surrogate pair counts 2 units", std::string(kGrin) + "X", {0, 2}, kUtf16, 4},
    {"a surrogate pair counts 4 bytes", std::string(kGrin) + "X", {0, 4}, kUtf8, 4},
    {"inside a surrogate pair: its start", std::string("A") + kGrin + "X", {0, 2}, kUtf16, 1},
    {"inside a UTF-8 character: its start", std::string("A") + kGrin + "X", {0, 3}, kUtf8, 1},
    {"after the pair", std::string("A") + kGrin + "X", {0, 3}, kUtf16, 5},
    {"a byte that is no UTF-8 counts 1", "\xFF\xC3X", {0, 2}, kUtf16, 2},
    {"a cut-off character counts its bytes one by one", "\xF0\x9F", {0, 1}, kUtf16, 1},
    {"the second line after a pair", std::string(kGrin) + "\n" + kGrin + "Y", {1, 2}, kUtf16, 9},
};

TEST(Positions, GiveTheOffsetOfAPosition) {
  for (const OffsetCase& test : kOffsetCases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(OffsetOf(test.text, test.position, test.encoding), test.offset);
  }
}

struct PositionCase {
  const char* what;
  std::string text;
  std::size_t offset;
  PositionEncoding encoding;
  Position position;
};

// Offsets 3 and 4 of "NOP\r\nRET" both give {0, 3}, because no position lies between CR and LF.
// The euro sign and the umlaut take 3 + 2 = 5 bytes, which is character 2 in UTF-16 and character
// 5 in UTF-8. An offset inside a character gives that character's start.
const PositionCase kPositionCases[] = {
    {"the start", "NOP", 0, kUtf16, {0, 0}},
    {"the end", "NOP", 3, kUtf16, {0, 3}},
    {"past the end", "NOP", 30, kUtf16, {0, 3}},
    {"the start of the second line after LF", "NOP\nRET", 4, kUtf16, {1, 0}},
    {"the start of the second line after CR LF", "NOP\r\nRET", 5, kUtf16, {1, 0}},
    {"the start of the second line after a lone CR", "NOP\rRET", 4, kUtf16, {1, 0}},
    {"on the CR of CR LF: the line's end", "NOP\r\nRET", 3, kUtf16, {0, 3}},
    {"between CR and LF: the line's end", "NOP\r\nRET", 4, kUtf16, {0, 3}},
    {"the end after a last line end", "NOP\r\n", 5, kUtf16, {1, 0}},
    {"after a pair in UTF-16", std::string(kGrin) + "X", 4, kUtf16, {0, 2}},
    {"after a pair in UTF-8", std::string(kGrin) + "X", 4, kUtf8, {0, 4}},
    {"inside a pair: its start", std::string("A") + kGrin, 3, kUtf16, {0, 1}},
    {"after a 3-byte character", std::string(kEuro) + kAUmlaut + "X", 5, kUtf16, {0, 2}},
    {"after a 3-byte character in UTF-8", std::string(kEuro) + kAUmlaut + "X", 5, kUtf8, {0, 5}},
};

TEST(Positions, GiveThePositionOfAnOffset) {
  for (const PositionCase& test : kPositionCases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(PositionOf(test.text, test.offset, test.encoding), test.position);
  }
}

TEST(Positions, GoFromEveryCharacterStartToItsPositionAndBack) {
  // The text mixes characters of one to four bytes with all three line ends, a lone CR right after
  // a CR LF, an empty line and a line end as the last byte.
  const std::string text = std::string("L1: ") + kGrin + kAUmlaut + "\r\n\rX" + kEuro + "\n\n" + kGrin + "\r";
  for (const PositionEncoding encoding : {kUtf16, kUtf8}) {
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character, and an offset on one would come
      // back as the character's start. The end of the text is a valid offset too and is tested
      // first, before a byte is looked at.
      const bool characterStart = offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
      const bool insideCrLf = offset > 0 && text[offset - 1] == '\r' && offset < text.size() && text[offset] == '\n';
      if (!characterStart || insideCrLf) continue;
      SCOPED_TRACE(offset);
      EXPECT_EQ(OffsetOf(text, PositionOf(text, offset, encoding), encoding), offset);
    }
  }
}

struct EditCase {
  const char* what;
  std::string text;
  // Without a range the replacement becomes the whole text.
  std::optional<Range> range;
  std::string replacement;
  PositionEncoding encoding;
  std::string result;
};

// Both ends of a range are moved in the same way as single positions. {0, 2} lies between the two
// halves of the pair, so both ends go to its start and the x lands before it. {3, 0} to {9, 9} in
// "NOP" becomes an empty range at byte 3, which makes the edit an append. Across lines, the bytes
// from after "L1:" up to and including "L3:" go, and " NOP\n" is left to follow.
const EditCase kEditCases[] = {
    {"the whole text", "NOP\n", std::nullopt, "RET\n", kUtf16, "RET\n"},
    {"an insertion", "MOV A,1", Range{{0, 6}, {0, 6}}, "#", kUtf16, "MOV A,#1"},
    {"a deletion", "MOV A,#1", Range{{0, 6}, {0, 7}}, "", kUtf16, "MOV A,1"},
    {"a replacement on the second line", "NOP\r\nMOV A,B\r\n", Range{{1, 6}, {1, 7}}, "R7", kUtf16,
     "NOP\r\nMOV A,R7\r\n"},
    {"across lines", "L1: NOP\nL2: NOP\nL3: NOP\n", Range{{0, 3}, {2, 3}}, "", kUtf16, "L1: NOP\n"},
    {"a line end removed", "NOP\r\nRET", Range{{0, 3}, {1, 0}}, " ", kUtf16, "NOP RET"},
    {"a CR LF split by an edit at the line end", "A\r\nB", Range{{0, 1}, {0, 1}}, "x", kUtf16, "Ax\r\nB"},
    {"lines added", "A\nB", Range{{1, 0}, {1, 0}}, "X\r\nY\r", kUtf16, "A\nX\r\nY\rB"},
    {"after a lone CR", "A\rB\rC", Range{{2, 0}, {2, 1}}, "D", kUtf16, "A\rB\rD"},
    {"after a surrogate pair", std::string(kGrin) + "AB", Range{{0, 2}, {0, 3}}, "x", kUtf16,
     std::string(kGrin) + "xB"},
    {"after a surrogate pair in UTF-8", std::string(kGrin) + "AB", Range{{0, 4}, {0, 5}}, "x", kUtf8,
     std::string(kGrin) + "xB"},
    {"a surrogate pair replaced", std::string("A") + kGrin + "B", Range{{0, 1}, {0, 3}}, kEuro, kUtf16,
     std::string("A") + kEuro + "B"},
    {"a range inside a pair keeps the pair whole", std::string("A") + kGrin + "B", Range{{0, 2}, {0, 2}}, "x", kUtf16,
     std::string("Ax") + kGrin + "B"},
    {"a range past the end of a line", "NOP\nRET", Range{{0, 10}, {0, 20}}, "!", kUtf16, "NOP!\nRET"},
    {"a range past the end of the text", "NOP", Range{{3, 0}, {9, 9}}, "\nRET", kUtf16, "NOP\nRET"},
    {"a range from inside to past the end", "NOP\nRET", Range{{1, 1}, {5, 0}}, "", kUtf16, "NOP\nR"},
    {"into an empty text", "", Range{{0, 0}, {0, 0}}, "END", kUtf16, "END"},
};

TEST(Edits, ReplaceWhatTheRangeCovers) {
  for (const EditCase& test : kEditCases) {
    SCOPED_TRACE(test.what);
    // ApplyEdit changes the text in place, so each case works on a copy of the table's constant
    // one.
    std::string text = test.text;
    EXPECT_TRUE(ApplyEdit(text, test.range, test.replacement, test.encoding));
    EXPECT_EQ(text, test.result);
  }
}

TEST(Edits, RefuseARangeThatEndsBeforeItStarts) {
  // The lines decide before the characters, so {1, 0} lies after {0, 3}. In the last range both
  // ends are past the text and would be moved to the same offset, yet it is refused: the order is
  // judged by the positions as given.
  for (const Range range : {Range{{0, 2}, {0, 1}}, Range{{1, 0}, {0, 3}}, Range{{9, 0}, {8, 0}}}) {
    std::string text = "NOP\nRET";
    EXPECT_FALSE(ApplyEdit(text, range, "x", kUtf16));
    // A refused edit must leave the text as it was, with no part of the replacement in it.
    EXPECT_EQ(text, "NOP\nRET");
  }
}

}  // namespace
}  // namespace trevanik::lsp
