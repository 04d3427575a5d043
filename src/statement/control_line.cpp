// control_line.cpp - the controls of a line that begins with '$': $INCLUDE(file), $NOLIST and the rest
#include "statement/control_line.h"

#include <algorithm>

#include "core/chars.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

// Splits the text behind '$' into controls, left to right. Each turn of ReadControlLine's loop
// folds one word to upper case, looks it up in kControlTable and keeps its argument as offsets
// into the line, so the line must stay unchanged while Argument is used. The first fault records
// an S and ends the reading.
bool IsWordCharacter(std::uint8_t c) {
  const std::uint8_t f = FoldUpper(c);
  return (f >= 'A' && f <= 'Z') || (c >= '0' && c <= '9');
}

const ControlEntry* FindControl(std::string_view word) {
  for (const ControlEntry& entry : kControlTable) {
    if (entry.name == word) return &entry;
  }
  return nullptr;
}

bool Reject(ErrorState& errors, LineSpan where = {}, std::string_view word = {}) {
  RecordError(errors, ErrorLetter::kSyntax, where, word);
  return false;
}

}  // namespace

// After a false answer `controls` can still hold entries, the faulty control among them.
bool ReadControlLine(const LineBuffer& line, ControlLine& controls, ErrorState& errors) {
  controls.count = 0;
  std::size_t p = 1;  // behind the '$'
  for (;;) {
    p = SkipBlanks(line, p);
    const std::uint8_t c = line.chars[p];
    if (c == kCarriageReturn || c == ';') return controls.count > 0 || Reject(errors);
    // A closing bracket does not separate: $PAGING(X)LIST is refused, $PAGING(X) LIST is read.
    if (controls.count > 0 && line.chars[p - 1] != ' ') return Reject(errors);  // blanks between controls

    std::array<char, kLineTextRoom> word{};
    std::size_t length = 0;
    const std::size_t wordStart = p;
    while (IsWordCharacter(line.chars[p])) word[length++] = static_cast<char>(FoldUpper(line.chars[p++]));
    // At least one character wide, so that an empty word, as in "$(", still marks a place.
    const LineSpan written{wordStart, std::max(p, wordStart + 1)};
    const ControlEntry* entry = FindControl({word.data(), length});
    if (entry == nullptr) return Reject(errors, written, {word.data(), length});

    Control& control = controls.controls[controls.count++];
    control.word = entry->word;
    control.written = written;
    const std::size_t bracket = SkipBlanks(line, p);
    if (line.chars[bracket] == '(') {
      if (entry->argument == ControlArgument::kNone) return Reject(errors, written);
      std::size_t close = bracket + 1;
      // For "(A(1))" depth goes 1, 2, 1, 0, so the last bracket closes; a ';' inside belongs to
      // the argument.
      for (int depth = 1;; ++close) {  // brackets may nest inside
        const std::uint8_t k = line.chars[close];
        if (k == kCarriageReturn) return Reject(errors, {bracket, close});
        if (k == '(') ++depth;
        if (k == ')' && --depth == 0) break;
      }
      control.argumentStart = SkipBlanks(line, bracket + 1);
      control.argumentEnd = close;
      while (control.argumentEnd > control.argumentStart && line.chars[control.argumentEnd - 1] == ' ') {
        --control.argumentEnd;
      }
      p = close + 1;
    } else {
      control.argumentStart = control.argumentEnd = p;
    }
    // Catches a missing bracket as well as "()" and "( )", since each leaves start equal to end.
    if (entry->argument == ControlArgument::kRequired && control.argumentEnd == control.argumentStart) {
      return Reject(errors, written);
    }
  }
}

}  // namespace trevanik
