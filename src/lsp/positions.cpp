// positions.cpp - protocol positions in a text (UTF-16 units or UTF-8 bytes) and the edits made at them
#include "lsp/positions.h"

#include <algorithm>
#include <cstdint>

#include "core/chars.h"

namespace trevanik::lsp {

namespace {

// The length in bytes of the UTF-8 character that starts `text`: 1 for a
// byte that starts no well-formed character.
std::size_t CharacterLength(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5                 ? 4
                                                                           : 1;
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// The units a character of `length` bytes counts: UTF-16 counts a
// character of four bytes (beyond U+FFFF) as a surrogate pair.
std::size_t UnitsOf(std::size_t length, PositionEncoding encoding) {
  if (encoding == PositionEncoding::kUtf8) return length;
  return length == 4 ? 2 : 1;
}

bool IsLineEnd(char c) { return c == static_cast<char>(kLineFeed) || c == static_cast<char>(kCarriageReturn); }

// The offset just after the line end at `offset` (which holds CR or LF).
std::size_t AfterLineEnd(std::string_view text, std::size_t offset) {
  const bool crlf = text[offset] == static_cast<char>(kCarriageReturn) && offset + 1 < text.size() &&
                    text[offset + 1] == static_cast<char>(kLineFeed);
  return offset + (crlf ? 2 : 1);
}

// The offset where line `line` starts, or the end of the text.
std::size_t LineStart(std::string_view text, std::uint32_t line) {
  std::size_t offset = 0;
  for (std::uint32_t i = 0; i < line; ++i) {
    const std::size_t end = std::find_if(text.begin() + offset, text.end(), IsLineEnd) - text.begin();
    if (end == text.size()) return text.size();
    offset = AfterLineEnd(text, end);
  }
  return offset;
}

}  // namespace

std::size_t OffsetOf(std::string_view text, Position position, PositionEncoding encoding) {
  std::size_t offset = LineStart(text, position.line);
  std::size_t units = 0;
  while (offset < text.size() && !IsLineEnd(text[offset])) {
    const std::size_t length = CharacterLength(text.substr(offset));
    units += UnitsOf(length, encoding);
    if (units > position.character) break;
    offset += length;
  }
  return offset;
}

Position PositionOf(std::string_view text, std::size_t offset, PositionEncoding encoding) {
  offset = std::min(offset, text.size());
  Position position;
  std::size_t lineStart = 0;
  for (;;) {
    const std::size_t end = std::find_if(text.begin() + lineStart, text.end(), IsLineEnd) - text.begin();
    if (end == text.size() || offset <= end) break;
    const std::size_t next = AfterLineEnd(text, end);
    if (offset < next) {  // inside the line end
      offset = end;
      break;
    }
    lineStart = next;
    ++position.line;
  }
  std::size_t units = 0;
  for (std::size_t at = lineStart; at < offset;) {
    const std::size_t length = CharacterLength(text.substr(at));
    if (at + length > offset) break;  // the offset falls inside this character
    units += UnitsOf(length, encoding);
    at += length;
  }
  position.character = static_cast<std::uint32_t>(std::min<std::size_t>(units, UINT32_MAX));
  return position;
}

bool ApplyEdit(std::string& text, const std::optional<Range>& range, std::string_view replacement,
               PositionEncoding encoding) {
  if (!range) {
    text.assign(replacement);
    return true;
  }
  if (range->end < range->start) return false;
  const std::size_t start = OffsetOf(text, range->start, encoding);
  const std::size_t end = std::max(start, OffsetOf(text, range->end, encoding));
  text.replace(start, end - start, replacement);
  return true;
}

}  // namespace trevanik::lsp
