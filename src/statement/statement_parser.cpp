// statement_parser.cpp - label and mnemonic fields, and the CJNE, MOVC and JMP pre-scans
#include "statement/statement_parser.h"

#include "codegen/emission.h"
#include "driver/fold_upper.h"
#include "driver/run_context.h"
#include "statement/keyword_tables.h"

namespace trevanik {

namespace {

bool IsLetter(std::uint8_t c) {
  const std::uint8_t f = FoldUpper(c);
  return f >= 'A' && f <= 'Z';
}

bool EndsField(std::uint8_t c) { return c == ' ' || c == kCarriageReturn || c == ';'; }

void Cut(RunContext& ctx, std::size_t position) {
  ctx.statement.cutCharacter = ctx.source.line.chars[position];
  ctx.source.line.chars[position] = kCarriageReturn;
  ctx.statement.cutPosition = position;
}

}  // namespace

std::size_t SkipBlanks(const LineBuffer& line, std::size_t position) {
  while (line.chars[position] == ' ') ++position;
  return position;
}

bool IsNameCharacter(unsigned char c) {
  const std::uint8_t f = FoldUpper(c);
  if (c >= 0x80) return f >= 'A' && f <= 'Z';
  return f >= 0x30 && f <= 0x5F && f != ';';
}

// label-field -> [name [':']] ; a first-column name is a label, an indented
// one only with a colon
bool ReadLabelField(RunContext& ctx) {
  Statement& st = ctx.statement;
  const LineBuffer& line = ctx.source.line;
  const std::size_t start = SkipBlanks(line, 0);
  const bool indented = start > 0;
  const std::uint8_t first = FoldUpper(line.chars[start]);
  if (first == kCarriageReturn || first == ';') {
    st.lineFlags |= line_flag::kNoStatement;
    return false;
  }
  if (!IsLetter(first)) {
    RecordError(ctx, 'S');
    return false;
  }
  const std::size_t after = ReadName(line, start, st.labelName);
  if (line.chars[after] == ':') {
    st.parsePosition = after + 1;
    return true;
  }
  if (indented) {  // the word is the mnemonic
    st.labelName.length = 0;
    st.parsePosition = 0;
    return true;
  }
  if (!EndsField(line.chars[after])) {
    RecordError(ctx, 'S');
    return false;
  }
  st.parsePosition = after;
  return true;
}

// mnemonic-field -> name of 1 to 5 name characters, then blank, CR or ';'
bool ReadMnemonicField(RunContext& ctx) {
  Statement& st = ctx.statement;
  const LineBuffer& line = ctx.source.line;
  std::size_t p = SkipBlanks(line, st.parsePosition);
  const std::uint8_t c = line.chars[p];
  if (c == kCarriageReturn || c == ';') {
    st.parsePosition = p;
    return true;
  }
  if (!IsNameCharacter(c)) {
    RecordError(ctx, 'S');
    return false;
  }
  NameBuffer& name = st.nameBuffer;
  name.length = 0;
  while (IsNameCharacter(line.chars[p])) {
    if (name.length == kLongestMnemonic) {
      RecordError(ctx, 'S');
      return false;
    }
    name.chars[name.length++] = static_cast<char>(FoldUpper(line.chars[p++]));
  }
  if (!EndsField(line.chars[p])) {
    RecordError(ctx, 'S');
    return false;
  }
  const auto* entry = SearchKeywordTable<2>(kMnemonicTable, name);
  if (entry == nullptr) {
    RecordError(ctx, 'S');
    return false;
  }
  st.instructionClass = (*entry)[0];
  st.baseOpcode = (*entry)[1];
  st.parsePosition = p;
  return true;
}

// CJNE first,second,third: cut at the second comma
void PreScanCjne(RunContext& ctx) {
  const LineBuffer& line = ctx.source.line;
  std::size_t p = ctx.statement.parsePosition;
  for (int commas = 0;; ++p) {
    const std::uint8_t c = line.chars[p];
    if (c == kCarriageReturn || c == ';') {
      RecordError(ctx, 'S');
      return;
    }
    if (c == ',' && ++commas == 2) break;
  }
  Cut(ctx, p);
}

// MOVC A,@A+DPTR or A,@A+PC: cut at the comma directly after A
void PreScanMovc(RunContext& ctx) {
  const LineBuffer& line = ctx.source.line;
  const std::size_t p = SkipBlanks(line, ctx.statement.parsePosition);
  if (FoldUpper(line.chars[p]) != 'A' || line.chars[p + 1] != ',') {
    RecordError(ctx, 'S');
    return;
  }
  Cut(ctx, p + 1);
}

// JMP @A+DPTR: cut at the '+'; JMP target: no cut
void PreScanJmp(RunContext& ctx) {
  const LineBuffer& line = ctx.source.line;
  const std::size_t p = SkipBlanks(line, ctx.statement.parsePosition);
  if (line.chars[p] != '@') return;
  if (FoldUpper(line.chars[p + 1]) != 'A' || line.chars[p + 2] != '+') {
    RecordError(ctx, 'S');
    return;
  }
  Cut(ctx, p + 2);
}

void RestoreCut(RunContext& ctx) {
  Statement& st = ctx.statement;
  if (st.cutPosition == kNoCut) return;
  ctx.source.line.chars[st.cutPosition] = st.cutCharacter;
  st.cutPosition = kNoCut;
}

}  // namespace trevanik
