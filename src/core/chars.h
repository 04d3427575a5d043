// chars.h - the character codes the assembler gives a meaning, and its one case-folding rule
#pragma once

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

// A code of 5BH or above is ANDed with 5FH: lower case becomes upper case,
// 60H and 7BH..7FH become 40H and 5BH..5FH, codes from 80H up lose bit 7 too.
constexpr std::uint8_t FoldUpper(std::uint8_t c) {
  return c >= 0x5B ? static_cast<std::uint8_t>(c & 0x5F) : c;
}

}  // namespace trevanik
