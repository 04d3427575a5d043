// hex_digits.h - bytes and words as hexadecimal digits, for the HEX file and the listing
#pragma once

#include <cstdint>
#include <string_view>

namespace trevanik {

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Two digits at `at`, high digit first.
constexpr void WriteHexByte(char* at, std::uint8_t byte) {
  at[0] = kHexDigits[byte >> 4];
  at[1] = kHexDigits[byte & 0x0F];
}

// Four digits at `at`, high byte first.
constexpr void WriteHexWord(char* at, std::uint16_t word) {
  WriteHexByte(at, static_cast<std::uint8_t>(word >> 8));
  WriteHexByte(at + 2, static_cast<std::uint8_t>(word & 0xFF));
}

}  // namespace trevanik
