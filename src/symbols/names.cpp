// names.cpp - names as read from a line: the NameBuffer and ReadName
#include "symbols/names.h"

#include "core/chars.h"

namespace trevanik {

namespace {

// Label characters after folding: letters, digits, '?' and '_'.
bool IsLabelCharacter(std::uint8_t c) {
  const std::uint8_t f = FoldUpper(c);
  return (f >= 'A' && f <= 'Z') || (f >= '0' && f <= '9') || f == '?' || f == '_';
}

}  // namespace

std::size_t ReadName(const LineBuffer& line, std::size_t position, NameBuffer& name) {
  name.length = 0;
  name.chars[name.length++] = static_cast<char>(FoldUpper(line.chars[position++]));
  while (position < line.chars.size() && IsLabelCharacter(line.chars[position])) {
    name.chars[name.length++] = static_cast<char>(FoldUpper(line.chars[position++]));
  }
  return position;
}

}  // namespace trevanik
