// names.h - names as read from a line: the NameBuffer and ReadName
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "source/line_buffer.h"

namespace trevanik {

// A name's characters folded to upper case, every one significant (a name
// is as long as its line allows). Also the LabelName of a statement
// (length 0: no label). Only the first `length` characters are ever read,
// so a new buffer leaves the others as they come.
struct NameBuffer {
  std::uint8_t length = 0;
  std::array<char, kLineTextRoom + 2> chars;  // as many as a LineBuffer holds

  std::string_view View() const { return {chars.data(), length}; }
};

// Reads a name starting at `position` (the caller has checked that it is a
// letter) into `name`, folded. Answers the position of the first character
// after the name.
std::size_t ReadName(const LineBuffer& line, std::size_t position, NameBuffer& name);

}  // namespace trevanik
