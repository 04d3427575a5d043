// statement_parser.h - the label and mnemonic fields of a statement
//
// The field readers answer true to go on and false when the line is
// complete (a blank or comment line, or an error recorded).
#pragma once

#include <cstddef>

#include "core/byte_words.h"
#include "core/error_letter.h"
#include "source/line_buffer.h"
#include "statement/statement.h"

namespace trevanik {

// The first position at or after `position` that does not hold a blank.
inline std::size_t SkipBlanks(const LineBuffer& line, std::size_t position) {
  if (line.chars[position] != ' ') return position;  // mostly
  for (; position + 8 <= line.chars.size(); position += 8) {  // eight at a time
    const std::uint64_t other = BytesOtherThan(LoadWord(line.chars.data() + position), ' ');
    if (other != 0) return position + FirstMarkedByte(other);
  }
  while (line.chars[position] == ' ') ++position;
  return position;
}

// label-field: sets LabelName and ParsePosition, or NoStatement.
bool ReadLabelField(const LineBuffer& line, Statement& statement, ErrorState& errors);
// mnemonic-field: sets the mnemonic, its InstructionClass and BaseOpcode, and
// ParsePosition.
bool ReadMnemonicField(const LineBuffer& line, Statement& statement, ErrorState& errors);

}  // namespace trevanik
