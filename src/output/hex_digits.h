// hex_digits.h - the hexadecimal digits of the HEX file and the listing
#pragma once

#include <cstdint>
#include <string_view>

namespace trevanik {

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

constexpr char HighDigit(std::uint8_t byte) { return kHexDigits[byte >> 4]; }
constexpr char LowDigit(std::uint8_t byte) { return kHexDigits[byte & 0x0F]; }

}  // namespace trevanik
