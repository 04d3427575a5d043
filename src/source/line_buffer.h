// line_buffer.h - the current source line as the reader delivers it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/chars.h"

namespace trevanik {

inline constexpr std::size_t kLineTextRoom = 130;  // characters of line text

// At most 130 characters of text, then CR, then the character that followed
// the CR in the file (normally LF). The steps that read a line stop at the
// CR; the listing prints it up to the character after it.
struct LineBuffer {
  std::array<std::uint8_t, kLineTextRoom + 2> chars{};
  std::size_t length = 0;  // characters of text before the CR

  // The character at `position`; CR beyond the end of the buffer.
  std::uint8_t At(std::size_t position) const {
    return position < chars.size() ? chars[position] : kCarriageReturn;
  }
};

}  // namespace trevanik
