// line_buffer.h - the current source line as the reader delivers it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/chars.h"

namespace trevanik {

inline constexpr std::size_t kLineTextRoom = 130;  // characters of line text

// Where the text of a line differs from the line as written: a tab stands
// as the blanks up to its stop, and characters the reader dropped stand as
// nothing. Consecutive drops at one position are one event, so a line has
// at most one tab and one drop event at each of its positions.
struct ColumnEvent {
  std::uint16_t position = 0;  // in the text
  std::uint16_t tabWidth = 0;  // a tab's blanks from `position`; 0: a drop
  std::uint32_t dropped = 0;   // characters dropped before `position`
};

// At most 130 characters of text, then CR, then the character that followed
// the CR in the file (normally LF). The steps that read a line stop at the
// CR; the listing prints it up to the character after it.
struct LineBuffer {
  std::array<std::uint8_t, kLineTextRoom + 2> chars{};
  std::size_t length = 0;  // characters of text before the CR
  std::array<ColumnEvent, 2 * (kLineTextRoom + 1)> columnEvents;  // in the order of their positions
  std::size_t columnEventCount = 0;

  // The character at `position`; CR beyond the end of the buffer.
  std::uint8_t At(std::size_t position) const {
    return position < chars.size() ? chars[position] : kCarriageReturn;
  }
};

// The column, counted in characters from 0, of the line as written at which
// the text's `position` stands (a UTF-8 character counts once; a position
// inside a tab's blanks gives the tab's column; where the reader dropped
// characters before the position, the first of them).
inline std::uint32_t WrittenColumn(const LineBuffer& line, std::size_t position) {
  std::uint32_t column = 0;
  std::size_t next = 0;  // the next event
  for (std::size_t p = 0; p < position && p < line.chars.size();) {
    if (next < line.columnEventCount && line.columnEvents[next].position == p) {
      const ColumnEvent& event = line.columnEvents[next++];
      column += event.dropped;
      if (event.tabWidth != 0) {
        if (position < p + event.tabWidth) return column;  // among the tab's blanks
        ++column;
        p += event.tabWidth;
      }
      continue;
    }
    if ((line.chars[p] & 0xC0) != 0x80) ++column;  // not a UTF-8 continuation byte
    ++p;
  }
  return column;
}

}  // namespace trevanik
