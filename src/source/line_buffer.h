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

// At most 130 columns of text, then CR, then the character that followed
// the CR in the file (normally LF). The steps that read a line stop at the
// CR; the listing prints it up to the character after it. A tab stands as
// blanks up to the next stop of 8 columns, but inside quotes it is kept, a
// character of the text (09H) that takes those columns.
struct LineBuffer {
  std::array<std::uint8_t, kLineTextRoom + 2> chars{};
  std::size_t length = 0;  // characters of text before the CR

  // The character at `position`; CR beyond the end of the buffer.
  std::uint8_t At(std::size_t position) const {
    return position < chars.size() ? chars[position] : kCarriageReturn;
  }
};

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
