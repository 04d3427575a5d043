// statement_parser.cpp - the label and mnemonic fields of a statement
#include "statement/statement_parser.h"

#include "core/chars.h"
#include "statement/keyword_tables.h"

namespace trevanik {

namespace {

bool EndsField(std::uint8_t c) { return c == ' ' || c == kCarriageReturn || c == ';'; }


// Whether the word at `p` is EQU, SET, BIT or DATA, ended as a mnemonic is.
bool IsDefinitionWordAt(const LineBuffer& line, std::size_t p) {
  KeywordKeyBuilder word;
  while (IsNameCharacter(line.chars[p]) && word.Length() <= kLongestMnemonic) word.Add(FoldUpper(line.chars[p++]));
  if (!EndsField(line.chars[p])) return false;
  const auto* entry = kMnemonicIndex.Find(word.Key());
  return entry != nullptr &&
         ((*entry)[0] == instruction_class::kEquate || (*entry)[0] == instruction_class::kSet);
}

// The text of the line at `span`, as written.
std::string_view WordAt(const LineBuffer& line, LineSpan span) {
  return {reinterpret_cast<const char*>(line.chars.data()) + span.begin, std::size_t{span.end} - span.begin};
}

// S for the word from `start` that is no mnemonic: the word is what it is
// about, up to the blank, ';' or end of line after it.
[[gnu::cold, gnu::noinline]] bool RejectWord(const LineBuffer& line, std::size_t start, ErrorState& errors) {
  std::size_t end = start;
  while (!EndsField(line.chars[end])) ++end;
  RecordError(errors, ErrorLetter::kSyntax, {start, end}, WordAt(line, {start, end}));
  return false;
}

}  // namespace


// label-field -> [name [':']] ; a first-column name is a label, an indented
// one only with a colon
bool ReadLabelField(const LineBuffer& line, Statement& statement, ErrorState& errors) {
  const std::size_t start = SkipBlanks(line, 0);
  const bool indented = start > 0;
  const std::uint8_t first = FoldUpper(line.chars[start]);
  if (first == kCarriageReturn || first == ';') {
    statement.lineFlags |= line_flag::kNoStatement;
    return false;
  }
  if (!IsLetterCharacter(first)) {
    RecordError(errors, ErrorLetter::kSyntax, {start, start + 1});
    return false;
  }
  const std::size_t after = ReadName(line, start, statement.labelName);
  statement.labelSpan = {start, after};
  if (line.chars[after] == ':') {
    statement.parsePosition = after + 1;
    return true;
  }
  // An indented word is the mnemonic, unless EQU, SET, BIT or DATA follows
  // it; a word in the first column is the label, unless it is a mnemonic.
  const bool mnemonic = indented ? !IsDefinitionWordAt(line, SkipBlanks(line, after))
                                 : MnemonicOf(statement.labelName) != nullptr;
  if (mnemonic) {
    statement.labelName.length = 0;
    statement.labelSpan = LineSpan{};
    statement.parsePosition = start;  // where the mnemonic field begins
    return true;
  }
  if (!EndsField(line.chars[after])) return RejectWord(line, start, errors);
  statement.parsePosition = after;
  return true;
}

// mnemonic-field -> name of 1 to 5 name characters, then blank, CR or ';'
bool ReadMnemonicField(const LineBuffer& line, Statement& statement, ErrorState& errors) {
  std::size_t p = SkipBlanks(line, statement.parsePosition);
  const std::uint8_t c = line.chars[p];
  if (c == kCarriageReturn || c == ';') {
    statement.parsePosition = p;
    return true;
  }
  if (!IsNameCharacter(c)) {
    RecordError(errors, ErrorLetter::kSyntax, {p, p + 1});
    return false;
  }
  const std::size_t start = p;
  KeywordKeyBuilder word;
  while (IsNameCharacter(line.chars[p])) {
    if (word.Length() == kLongestMnemonic) return RejectWord(line, start, errors);  // longer than any mnemonic
    word.Add(FoldUpper(line.chars[p++]));
  }
  if (!EndsField(line.chars[p])) return RejectWord(line, start, errors);
  const std::size_t number = kMnemonicIndex.NumberOf(word.Key());
  if (number == kMnemonicTable.size()) return RejectWord(line, start, errors);
  statement.mnemonic = static_cast<std::uint8_t>(number);
  statement.instructionClass = kMnemonicTable[number].data[0];
  statement.baseOpcode = kMnemonicTable[number].data[1];
  statement.parsePosition = p;
  statement.mnemonicEnd = p;
  return true;
}

}  // namespace trevanik
