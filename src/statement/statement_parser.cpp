// statement_parser.cpp - label and mnemonic fields, and the CJNE, MOVC and JMP pre-scans
#include "statement/statement_parser.h"

#include "core/chars.h"
#include "statement/keyword_tables.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kMovcPc = 0x83;    // MOVC A,@A+PC
constexpr std::uint8_t kMovcDptr = 0x93;  // MOVC A,@A+DPTR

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

void Cut(LineBuffer& line, Statement& statement, std::size_t position) {
  statement.cutCharacter = line.chars[position];
  line.chars[position] = kCarriageReturn;
  statement.cutPosition = position;
}

// The position of the '+' of @A+ at `p`, blanks allowed around it; kNoCut
// when the text is no @A+.
std::size_t PlusOfIndexedForm(const LineBuffer& line, std::size_t p) {
  if (line.chars[p] != '@' || FoldUpper(line.chars[p + 1]) != 'A') return kNoCut;
  p = SkipBlanks(line, p + 2);
  return line.chars[p] == '+' ? p : kNoCut;
}

// The MOVC opcode the text at `p` names: @A+PC or @A+DPT..., blanks allowed
// around the comma before it and around the '+'.
std::uint8_t MovcOpcodeAt(const LineBuffer& line, std::size_t p) {
  const std::size_t plus = PlusOfIndexedForm(line, SkipBlanks(line, p));
  if (plus == kNoCut) return 0;
  p = SkipBlanks(line, plus + 1);
  const std::uint8_t c = FoldUpper(line.chars[p]);
  if (c == 'P' && FoldUpper(line.chars[p + 1]) == 'C') return kMovcPc;
  if (c == 'D' && FoldUpper(line.chars[p + 1]) == 'P' && FoldUpper(line.chars[p + 2]) == 'T') return kMovcDptr;
  return 0;
}

// The text of the line at `span`, as written.
std::string_view WordAt(const LineBuffer& line, LineSpan span) {
  return {reinterpret_cast<const char*>(line.chars.data()) + span.begin, span.end - span.begin};
}

// S for the word from `start` that is no mnemonic: the word is what it is
// about, up to the blank, ';' or end of line after it.
bool RejectWord(const LineBuffer& line, std::size_t start, ErrorState& errors) {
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
  if (!EndsField(line.chars[after])) {
    RecordError(errors, ErrorLetter::kSyntax, {start, after + 1}, WordAt(line, {start, after + 1}));
    return false;
  }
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
    if (word.Length() == kLongestMnemonic) {
      return RejectWord(line, start, errors);  // longer than any mnemonic
    }
    word.Add(FoldUpper(line.chars[p++]));
  }
  if (!EndsField(line.chars[p])) return RejectWord(line, start, errors);
  const auto* entry = kMnemonicIndex.Find(word.Key());
  if (entry == nullptr) return RejectWord(line, start, errors);
  statement.instructionClass = (*entry)[0];
  statement.baseOpcode = (*entry)[1];
  statement.parsePosition = p;
  statement.mnemonicEnd = p;
  return true;
}

// CJNE first,second,third: cut at the second comma outside quotes
void PreScanCjne(LineBuffer& line, Statement& statement, ErrorState& errors) {
  std::size_t p = statement.parsePosition;
  QuoteTracker quotes;
  for (int commas = 0;; ++p) {
    const std::uint8_t c = line.chars[p];
    if (c == kCarriageReturn || (c == ';' && !quotes.Inside())) {
      RecordError(errors, ErrorLetter::kSyntax);
      return;
    }
    if (c == ',' && !quotes.Inside() && ++commas == 2) break;
    quotes.See(c);
  }
  Cut(line, statement, p);
}

// MOVC A,@A+DPTR or A,@A+PC: cut at the comma after A; what follows the
// comma is read here, for the encoder
void PreScanMovc(LineBuffer& line, Statement& statement, ErrorState& errors) {
  const std::size_t p = SkipBlanks(line, statement.parsePosition);
  const std::size_t comma = SkipBlanks(line, p + 1);
  if (FoldUpper(line.chars[p]) != 'A' || line.chars[comma] != ',') {
    RecordError(errors, ErrorLetter::kSyntax);
    return;
  }
  statement.movcOpcode = MovcOpcodeAt(line, comma + 1);
  Cut(line, statement, comma);
}

// JMP @A+DPTR: cut at the '+'; JMP target: no cut
void PreScanJmp(LineBuffer& line, Statement& statement, ErrorState& errors) {
  const std::size_t p = SkipBlanks(line, statement.parsePosition);
  if (line.chars[p] != '@') return;
  const std::size_t plus = PlusOfIndexedForm(line, p);
  if (plus == kNoCut) {
    RecordError(errors, ErrorLetter::kSyntax);
    return;
  }
  Cut(line, statement, plus);
}

void RestoreCut(LineBuffer& line, Statement& statement) {
  if (statement.cutPosition == kNoCut) return;
  line.chars[statement.cutPosition] = statement.cutCharacter;
  statement.cutPosition = kNoCut;
}

}  // namespace trevanik
