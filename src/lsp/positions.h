// positions.h - protocol positions in a text (UTF-16 units or UTF-8 bytes) and the edits made at them
//
// Lines end at LF, CR LF or a lone CR, as the protocol counts them. A
// position past the end of its line stands for the line's end, one past the
// last line for the end of the text, and one inside a character for that
// character's start. Bytes that are no UTF-8 count as one unit each.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/protocol.h"

namespace trevanik::lsp {

// The byte offset in `text` that `position` stands for.
std::size_t OffsetOf(std::string_view text, Position position, PositionEncoding encoding);

// The position of the byte offset `offset` (the end of the text when past
// it; the line's end when between the CR and the LF of a line end).
Position PositionOf(std::string_view text, std::size_t offset, PositionEncoding encoding);

// Replaces what `range` covers (the whole text when there is no range) by
// `replacement`. Answers false, leaving the text as it was, when the range
// ends before it starts.
bool ApplyEdit(std::string& text, const std::optional<Range>& range, std::string_view replacement,
               PositionEncoding encoding);

}  // namespace trevanik::lsp
