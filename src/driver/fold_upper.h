// fold_upper.h - the one case-folding rule of the assembler
#pragma once

#include <cstdint>

namespace trevanik {

// A code of 5BH or above is ANDed with 5FH: lower case becomes upper case,
// 60H and 7BH..7FH become 40H and 5BH..5FH, codes from 80H up lose bit 7 too.
constexpr std::uint8_t FoldUpper(std::uint8_t c) {
  return c >= 0x5B ? static_cast<std::uint8_t>(c & 0x5F) : c;
}

}  // namespace trevanik
