// names.h - names as read from a line: the NameBuffer and ReadName
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "source/line_buffer.h"

namespace trevanik {

inline constexpr std::size_t kSignificantName = 15;  // characters kept of a name

// A length byte and up to 15 characters folded to upper case. Also the
// LabelName of a statement (length 0: no label).
struct NameBuffer {
  std::uint8_t length = 0;
  std::array<char, kSignificantName> chars{};

  std::string_view View() const { return {chars.data(), length}; }
};

// Reads a name starting at `position` (the caller has checked that it is a
// letter) into `name`: folded, first 15 characters stored, the rest passed
// over. Answers the position of the first character after the name.
std::size_t ReadName(const LineBuffer& line, std::size_t position, NameBuffer& name);

}  // namespace trevanik
