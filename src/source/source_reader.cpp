// source_reader.cpp - the source reader: 128-byte records cut into lines, tabs expanded
#include "source/source_reader.h"

#include <algorithm>
#include <cstring>

namespace trevanik {

namespace {

constexpr int kNoData = -1;

// Makes a record's data available; false when the file has none left.
bool FillRecord(SourceReader& reader, OsServices& os) {
  if (reader.readIndex < reader.recordFill) return true;
  if (reader.dataEnded) return false;
  reader.recordFill = os.FileReadNext(reader.file, reader.record);
  reader.readIndex = 0;
  if (reader.recordFill < kRecordSize) reader.dataEnded = true;
  return reader.recordFill > 0;
}

int NextSourceChar(SourceReader& reader, OsServices& os) {
  if (!FillRecord(reader, os)) return kNoData;
  return reader.record[reader.readIndex++];
}

int PeekSourceChar(SourceReader& reader, OsServices& os) {
  if (!FillRecord(reader, os)) return kNoData;
  return reader.record[reader.readIndex];
}

// Stores CR and the terminator that followed it (LF where none did).
void EndLineText(LineBuffer& line, int terminator) {
  line.chars[line.length] = kCarriageReturn;
  line.chars[line.length + 1] = terminator == kNoData ? kLineFeed : static_cast<std::uint8_t>(terminator);
}

// Passes over the rest of an overlong line up to its line end; answers the
// terminator to store and whether anything but NUL and DEL was lost.
int SkipRestOfLine(SourceReader& reader, OsServices& os, bool& lost) {
  for (;;) {
    const int c = NextSourceChar(reader, os);
    if (c == kNoData || c == kLineFeed) return c;
    if (c == kCarriageReturn) return NextSourceChar(reader, os);
    if (c != 0 && c != kDelete) lost = true;
  }
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether any of the eight bytes of `word` lies outside 20H..7EH. (A byte
// below 20H or at 7FH and up sets its high bit in one of the three terms.)
bool HoldsUnplainByte(std::uint64_t word) {
  return (((word - 0x20 * kEveryByte) | (word + kEveryByte) | word) & kHighBits) != 0;
}

// Whether any of the eight bytes of `word` is ';'.
bool HoldsSemicolon(std::uint64_t word) {
  const std::uint64_t match = word ^ (';' * kEveryByte);  // a zero byte where ';' stood
  return ((match - kEveryByte) & ~match & kHighBits) != 0;
}

// Copies the run of printable characters (20H..7EH) that starts at the read
// position straight into the line, as many as fit; answers whether it took
// any. Everything else goes through the character rules of ReadLine. The
// run is found eight bytes at a time.
bool CopyPlainRun(SourceReader& reader, bool& semicolonStored) {
  LineBuffer& line = reader.line;
  const std::uint8_t* from = reader.record.data() + reader.readIndex;
  const std::size_t available = std::min(reader.recordFill - std::min(reader.readIndex, reader.recordFill),
                                         kLineTextRoom - line.length);
  std::size_t n = 0;
  bool semicolon = false;
  for (; n + 8 <= available; n += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, from + n, sizeof word);
    if (HoldsUnplainByte(word)) break;
    semicolon = semicolon || HoldsSemicolon(word);
  }
  for (; n < available; ++n) {
    const std::uint8_t c = from[n];
    if (c < 0x20 || c >= kDelete) break;
    semicolon = semicolon || c == ';';
  }
  std::memcpy(line.chars.data() + line.length, from, n);
  semicolonStored = semicolonStored || semicolon;
  reader.readIndex += n;
  line.length += n;
  return n > 0;
}

}  // namespace

void SourceReader::StartPass() {
  readIndex = kRecordSize;
  recordFill = 0;
  dataEnded = false;
  lineNumber = 0;
  terminatorWasCr = false;
}

bool ReadLine(SourceReader& reader, OsServices& os, ErrorState& errors) {
  errors.StartLine();
  LineBuffer& line = reader.line;
  line.length = 0;
  ++reader.lineNumber;
  bool semicolonStored = false;
  bool afterCarriageReturn = reader.terminatorWasCr;
  int terminator = kNoData;

  for (;;) {
    if (line.length == kLineTextRoom) {
      bool lost = false;
      terminator = SkipRestOfLine(reader, os, lost);
      if (lost && !semicolonStored) RecordError(errors, ErrorLetter::kLineTooLong);
      break;
    }
    if (CopyPlainRun(reader, semicolonStored)) {
      afterCarriageReturn = false;
      continue;
    }
    const int c = NextSourceChar(reader, os);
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
      terminator = NextSourceChar(reader, os);
      break;
    }
    if (c == kTab) {
      do {
        line.chars[line.length++] = ' ';
      } while (line.length % 8 != 0 && line.length < kLineTextRoom);
      continue;
    }
    if (c == 0 || c == kDelete) continue;
    if (c < 0x20) {  // other control codes, 1AH among them; from 80H up is UTF-8 text
      RecordError(errors, ErrorLetter::kIllegalCharacter);
      continue;
    }
    if (c == ';') semicolonStored = true;
    line.chars[line.length++] = static_cast<std::uint8_t>(c);
  }
  EndLineText(line, terminator);
  reader.terminatorWasCr = terminator == kCarriageReturn;

  const int next = PeekSourceChar(reader, os);
  return next == kNoData || next == kEndOfFileMark;
}

}  // namespace trevanik
