// source_reader.cpp - the source reader: 128-byte records cut into lines, tabs expanded
#include "source/source_reader.h"

#include "codegen/emission.h"
#include "driver/run_context.h"

namespace trevanik {

namespace {

constexpr int kNoData = -1;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kDelete = 127;
constexpr std::uint8_t kEndOfFile = 0x1A;

// Makes a record's data available; false when the file has none left.
bool FillRecord(RunContext& ctx) {
  SourceReader& reader = ctx.source;
  if (reader.readIndex < reader.recordFill) return true;
  if (reader.dataEnded) return false;
  reader.recordFill = ctx.os.FileReadNext(ctx.driver.sourceFile, reader.record);
  reader.readIndex = 0;
  if (reader.recordFill < kRecordSize) reader.dataEnded = true;
  return reader.recordFill > 0;
}

int NextSourceChar(RunContext& ctx) {
  if (!FillRecord(ctx)) return kNoData;
  return ctx.source.record[ctx.source.readIndex++];
}

int PeekSourceChar(RunContext& ctx) {
  if (!FillRecord(ctx)) return kNoData;
  return ctx.source.record[ctx.source.readIndex];
}

// Stores CR and the terminator that followed it (LF where none did).
void EndLineText(LineBuffer& line, int terminator) {
  line.chars[line.length] = kCarriageReturn;
  line.chars[line.length + 1] = terminator == kNoData ? kLineFeed : static_cast<std::uint8_t>(terminator);
}

// Passes over the rest of an overlong line up to its line end; answers the
// terminator to store and whether anything but NUL and DEL was lost.
int SkipRestOfLine(RunContext& ctx, bool& lost) {
  for (;;) {
    const int c = NextSourceChar(ctx);
    if (c == kNoData || c == kLineFeed) return c;
    if (c == kCarriageReturn) return NextSourceChar(ctx);
    if (c != 0 && c != kDelete) lost = true;
  }
}

}  // namespace

void RewindSource(RunContext& ctx) {
  ctx.source.readIndex = kRecordSize;
  ctx.source.recordFill = 0;
  ctx.source.dataEnded = false;
  ctx.source.lineNumber = 0;
  ctx.source.terminatorWasCr = false;
}

void ReadLine(RunContext& ctx) {
  ctx.emission.errorLetter = kNoError;
  LineBuffer& line = ctx.source.line;
  line.length = 0;
  ++ctx.source.lineNumber;
  bool semicolonStored = false;
  bool afterCarriageReturn = ctx.source.terminatorWasCr;
  int terminator = kNoData;

  for (;;) {
    if (line.length == kLineTextRoom) {
      bool lost = false;
      terminator = SkipRestOfLine(ctx, lost);
      if (lost && !semicolonStored) RecordError(ctx, 'L');
      break;
    }
    const int c = NextSourceChar(ctx);
    if (c == kLineFeed && afterCarriageReturn) {  // CR CR LF: the LF follows a CR
      afterCarriageReturn = false;
      continue;
    }
    afterCarriageReturn = false;
    if (c == kNoData || c == kLineFeed) {  // a bare LF ends the line as CR LF does
      terminator = kLineFeed;
      break;
    }
    if (c == kCarriageReturn) {
      terminator = NextSourceChar(ctx);
      break;
    }
    if (c == kTab) {
      do {
        line.chars[line.length++] = ' ';
      } while (line.length % 8 != 0 && line.length < kLineTextRoom);
      continue;
    }
    if (c == 0 || c == kDelete) continue;
    if ((c & 0x60) == 0) {  // other control codes, 1AH among them, and 80H..9FH
      RecordError(ctx, 'I');
      continue;
    }
    if (c == ';') semicolonStored = true;
    line.chars[line.length++] = static_cast<std::uint8_t>(c);
  }
  EndLineText(line, terminator);
  ctx.source.terminatorWasCr = terminator == kCarriageReturn;

  const int next = PeekSourceChar(ctx);
  if (next == kNoData || next == kEndOfFile) ctx.driver.endMark = kLastLineRead;
}

}  // namespace trevanik
