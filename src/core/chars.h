// chars.h - the character codes the assembler gives a meaning, and its one case-folding rule
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace trevanik {

inline constexpr std::uint8_t kControlC = 3;         // ends the assembly
inline constexpr std::uint8_t kBackspace = 8;        // erases a typed character
inline constexpr std::uint8_t kTab = 9;              // expanded to stops every 8 columns
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kCarriageReturn = 13;  // ends a line, and the text of a line
inline constexpr std::uint8_t kControlS = 19;        // pauses the listing
inline constexpr std::uint8_t kEndOfFileMark = 0x1A; // ends a source; pads the last record
inline constexpr std::uint8_t kDelete = 127;

// The two quotes of character constants and strings: 'text' and "text".
constexpr bool IsQuote(std::uint8_t c) { return c == '\'' || c == '"'; }

// The one rule of quoted text, for every reader of a line: follows the
// quotes character by character. A quote opens a quoted text that only the
// same quote closes (a doubled quote closes and opens again), and the other
// quote stands inside it as a character.
struct QuoteTracker {
  std::uint8_t open = 0;  // the quote of the text being read, 0 outside

  bool Inside() const { return open != 0; }
  void See(std::uint8_t c) {
    if (open == 0) {
      if (IsQuote(c)) open = c;
    } else if (c == open) {
      open = 0;
    }
  }
};

// A code of 5BH or above is ANDed with 5FH: lower case becomes upper case,
// 60H and 7BH..7FH become 40H and 5BH..5FH, codes from 80H up lose bit 7 too.
constexpr std::uint8_t FoldUpper(std::uint8_t c) {
  return c >= 0x5B ? static_cast<std::uint8_t>(c & 0x5F) : c;
}

// The classes of characters that the line readers ask about, for every
// code, made from the rules below when the program is built.
namespace char_class {
inline constexpr std::uint8_t kLetter = 0x01;  // folds to A..Z (codes from 80H up too)
inline constexpr std::uint8_t kLabel = 0x02;   // of a symbol's name: folds to A..Z, 0..9, '?' or '_'
inline constexpr std::uint8_t kName = 0x04;    // of a mnemonic or reserved name: 30H..5FH but ';' folded, or a letter
inline constexpr std::uint8_t kFieldBreak = 0x08;  // may end an operand or item: CR, ',', ';', blank, a quote
}  // namespace char_class

constexpr std::uint8_t ClassesOf(std::uint8_t c) {
  const std::uint8_t f = FoldUpper(c);
  const bool letter = f >= 'A' && f <= 'Z';
  const bool label = letter || (f >= '0' && f <= '9') || f == '?' || f == '_';
  const bool name = c >= 0x80 ? letter : f >= 0x30 && f <= 0x5F && f != ';';
  const bool fieldBreak = c == kCarriageReturn || c == ',' || c == ';' || c == ' ' || IsQuote(c);
  return static_cast<std::uint8_t>((letter ? char_class::kLetter : 0) | (label ? char_class::kLabel : 0) |
                                   (name ? char_class::kName : 0) | (fieldBreak ? char_class::kFieldBreak : 0));
}

inline constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t c = 0; c < classes.size(); ++c) classes[c] = ClassesOf(static_cast<std::uint8_t>(c));
  return classes;
}();

constexpr bool HasClass(std::uint8_t c, std::uint8_t cls) { return (kCharClasses[c] & cls) != 0; }
constexpr bool IsLetterCharacter(std::uint8_t c) { return HasClass(c, char_class::kLetter); }
constexpr bool IsLabelCharacter(std::uint8_t c) { return HasClass(c, char_class::kLabel); }
// A character of a mnemonic or reserved name (digits, letters, ':' to '_'
// but ';', and characters of 80H up that fold to a letter).
constexpr bool IsNameCharacter(std::uint8_t c) { return HasClass(c, char_class::kName); }
constexpr bool IsFieldBreak(std::uint8_t c) { return HasClass(c, char_class::kFieldBreak); }

}  // namespace trevanik
