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

// Characters the reader dropped from a line: how many, before which
// position of the text.
struct DroppedCharacters {
  std::uint16_t position = 0;
  std::uint32_t count = 0;
};

// At most 130 columns of text, then CR, then the character that followed
// the CR in the file (normally LF). The steps that read a line stop at the
// CR; the listing prints it up to the character after it. A tab stands as
// blanks up to the next stop of 8 columns, but inside quotes it is kept, a
// character of the text (09H) that takes those columns.
struct LineBuffer {
  std::array<std::uint8_t, kLineTextRoom + 2> chars{};
  std::size_t length = 0;  // characters of text before the CR
  // Where the text differs from the line as written, for the columns: the
  // tabs outside quotes, which stand as blanks up to their stops, and the
  // characters dropped (consecutive ones at a position counted together).
  std::array<std::uint16_t, kLineTextRoom + 1> tabs;  // where each tab's blanks begin, in order
  std::size_t tabCount = 0;
  std::array<DroppedCharacters, kLineTextRoom + 1> dropped;
  std::size_t droppedCount = 0;

  // The character at `position`; CR beyond the end of the buffer.
  std::uint8_t At(std::size_t position) const {
    return position < chars.size() ? chars[position] : kCarriageReturn;
  }
};

// The tab stop after `column`, within the room of a line.
constexpr std::size_t TabStop(std::size_t column) {
  return (column | 7) + 1 < kLineTextRoom ? (column | 7) + 1 : kLineTextRoom;
}

// The column, counted in characters from 0, of the line as written at which
// the text's `position` stands (a UTF-8 character counts once; a position
// inside a tab's blanks gives the tab's column; where the reader dropped
// characters before the position, the first of them).
inline std::uint32_t WrittenColumn(const LineBuffer& line, std::size_t position) {
  std::uint32_t column = 0;    // characters as written
  std::size_t columns = 0;     // the reader's columns: a byte each, a tab to its stop
  std::size_t tab = 0;         // the next tab
  std::size_t drop = 0;        // the next drop
  for (std::size_t p = 0; p < position && p < line.chars.size();) {
    for (; drop < line.droppedCount && line.dropped[drop].position == p; ++drop) column += line.dropped[drop].count;
    if (tab < line.tabCount && line.tabs[tab] == p) {
      ++tab;
      const std::size_t width = TabStop(columns) - columns;  // its blanks
      if (position < p + width) return column;                 // among them
      ++column;
      columns += width;
      p += width;
      continue;
    }
    if (line.chars[p] == kTab) {
      columns = TabStop(columns);  // a tab kept in quotes
    } else {
      ++columns;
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
