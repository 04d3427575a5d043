// ascii_case.h - letter case in the protocol's own words: header names, URI schemes and hosts
//
// Only the ASCII letters a to z and A to Z are one another's case here; no
// other byte matches anything but itself.
#pragma once

#include <algorithm>
#include <string_view>

namespace trevanik::lsp {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace trevanik::lsp
