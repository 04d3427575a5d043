// line_buffer.h - the current source line as the reader delivers it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/chars.h"

namespace trevanik {

inline constexpr std::size_t kLineTextRoom = 130;  // columns of line text

// Where the text of a line differs from the line as written: a tab outside
// quotes stands as the blanks up to its stop, and characters the reader
// dropped stand as nothing. Consecutive drops at one position are one event,
// so a line has at most one tab and one drop event at each of its positions.
struct ColumnEvent {
  std::uint16_t position = 0;  // in the text
  std::uint16_t tabWidth = 0;  // a tab's blanks from `position`; 0: a drop
  std::uint32_t dropped = 0;   // characters dropped before `position`
};

// At most 130 columns of text, then CR, then the character that followed
// the CR in the file (normally LF). The steps that read a line stop at the
// CR; the listing prints it up to the character after it. A tab stands as
// blanks up to the next stop of 8 columns, but inside quotes it is kept, a
// character of the text (09H) that takes those columns.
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

// Room for the listed text of a line: its columns and the CR.
using ListedTextRoom = std::array<char, kLineTextRoom + 1>;

// The text of the line and its CR as it stood in the file, for the listing:
// a kept tab is shown as its blanks. Built in `room` when the line holds one.
inline std::string_view ListedText(const LineBuffer& line, ListedTextRoom& room) {
  const char* text = reinterpret_cast<const char*>(line.chars.data());
  if (std::memchr(text, kTab, line.length) == nullptr) return {text, line.length + 1};
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.length && columns < kLineTextRoom; ++i) {
    if (line.chars[i] != kTab) {
      room[columns++] = text[i];
      continue;
    }
    const std::size_t stop = (columns | 7) + 1 < kLineTextRoom ? (columns | 7) + 1 : kLineTextRoom;
    while (columns < stop) room[columns++] = ' ';
  }
  room[columns++] = static_cast<char>(kCarriageReturn);
  return {room.data(), columns};
}

}  // namespace trevanik
