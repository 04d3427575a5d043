// names.cpp - names as read from a line: the NameBuffer and ReadName
#include "symbols/names.h"

#include "core/chars.h"

namespace trevanik {

std::size_t ReadName(const LineBuffer& line, std::size_t position, NameBuffer& name) {
  std::size_t length = 0;
  name.chars[length++] = static_cast<char>(FoldUpper(line.chars[position++]));
  while (position < line.chars.size() && IsLabelCharacter(line.chars[position])) {
    name.chars[length++] = static_cast<char>(FoldUpper(line.chars[position++]));
  }
  name.length = static_cast<std::uint8_t>(length);
  return position;
}

}  // namespace trevanik
