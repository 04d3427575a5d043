// source_reader.cpp - the source reader: 128-byte records cut into lines, tabs expanded
#include "source/source_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "core/byte_words.h"

namespace trevanik {

namespace {

constexpr int kNoData = -1;

// The keys of the record digest: odd 64-bit numbers from a fixed seed.
constexpr std::array<std::uint64_t, 16> kDigestKeys = [] {
  std::array<std::uint64_t, 16> keys{};
  std::uint64_t state = 0x8051805180518051ULL;
  for (std::uint64_t& key : keys) {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    key = (z ^ (z >> 31)) | 1;
  }
  return keys;
}();

// Folds a record's sum into a lane of the digest.
constexpr std::uint64_t Mix(std::uint64_t lane, std::uint64_t sum) {
  lane = (lane ^ sum) * 0x9E3779B97F4A7C15ULL;
  return lane ^ (lane >> 29);
}

// Reads the file's next record into its record buffer and its reading.
// The run ends on a failed read, and on a signal that has come.
void TakeRecord(SourceFile& file, OsServices& os) {
  const std::size_t fill = os.FileReadNext(file.handle, file.record);
  if (fill == kReadFailed) {  // the file ends here, and so does the pass
    if (file.trouble != nullptr && !file.trouble->readFailure) {
      file.trouble->readFailure = ReadFailure{file.name, os.LastFileError()};
    }
    file.recordFill = 0;
    file.readIndex = 0;
    file.dataEnded = true;
    return;
  }
  file.taken.Take(file.record, fill);
  file.recordFill = fill;
  file.readIndex = 0;
  if (fill < kRecordSize) file.dataEnded = true;
  if (os.SignalArrived()) {  // what remains of the file waits, and the pass ends
    if (file.trouble != nullptr) file.trouble->signalled = true;
    file.dataEnded = true;
  }
}

// Reads the rest of an opening's file and holds what it read against the
// file's first reading.
void FinishReading(SourceReader& reader, SourceFile& file, OsServices& os) {
  while (!file.dataEnded) TakeRecord(file, os);
  if (!reader.readings.Agree(file.name, file.taken) && !reader.changed) reader.changed = file.name;
}

// Makes a record's data available; false when the file has none left.
bool FillRecord(SourceFile& file, OsServices& os) {
  if (file.readIndex < file.recordFill) return true;
  if (file.dataEnded) return false;
  TakeRecord(file, os);
  return file.recordFill > 0;
}

int NextSourceChar(SourceFile& file, OsServices& os) {
  if (!FillRecord(file, os)) return kNoData;
  return file.record[file.readIndex++];
}

// Whether the file holds no line after the one read last: no data, or 1AH.
bool Exhausted(SourceFile& file, OsServices& os) {
  if (!FillRecord(file, os)) return true;
  return file.record[file.readIndex] == kEndOfFileMark;
}

// Stores CR and the terminator that followed it (LF where none did).
void EndLineText(LineBuffer& line, int terminator) {
  line.chars[line.length] = kCarriageReturn;
  line.chars[line.length + 1] = terminator == kNoData ? kLineFeed : static_cast<std::uint8_t>(terminator);
}

// Passes over the rest of an overlong line up to its line end; answers the
// terminator to store and whether anything but NUL and DEL was lost.
int SkipRestOfLine(SourceFile& file, OsServices& os, bool& lost) {
  for (;;) {
    const int c = NextSourceChar(file, os);
    if (c == kNoData || c == kLineFeed) return c;
    if (c == kCarriageReturn) return NextSourceChar(file, os);
    if (c != 0 && c != kDelete) lost = true;
  }
}

constexpr bool IsPlain(std::uint8_t c) { return c >= 0x20 && c < kDelete; }

// Copies the run of printable characters (20H..7EH) that starts at the read
// position (in the record) straight into the line, as many as fit in the
// columns left; answers how many it took. Everything else goes through the
// character rules of ReadLine. The run is copied eight bytes at a time: a
// word is stored whole, and only its characters before the first other one
// count.
std::size_t CopyPlainRun(SourceFile& file, LineBuffer& line, std::size_t& columns) {
  const std::uint8_t* from = file.record.data() + file.readIndex;
  std::uint8_t* to = line.chars.data() + line.length;
  const std::size_t available = std::min(file.recordFill - file.readIndex, kLineTextRoom - columns);
  std::size_t n = 0;
  bool stopped = false;
  for (; n + 8 <= available; n += 8) {
    const std::uint64_t word = LoadWord(from + n);
    std::memcpy(to + n, &word, sizeof word);
    const std::uint64_t unplain = BytesNotPrintable(word);
    if (unplain != 0) {
      n += FirstMarkedByte(unplain);
      stopped = true;
      break;
    }
  }
  if (!stopped) {
    for (; n < available && IsPlain(from[n]); ++n) to[n] = from[n];
  }
  file.readIndex += n;
  line.length += n;
  columns += n;
  return n;
}

// Where the text kept so far ends: inside quotes (a ';' in 'text' or
// "text" is text) or in a comment (a ';' outside quotes). Follows the line
// from where it looked last.
struct TextScan {
  std::size_t scanned = 0;
  QuoteTracker quotes;
  bool comment = false;

  void Follow(const LineBuffer& line) {
    while (scanned < line.length && !comment) {
      // Eight at a time up to the next character that matters: a quote or
      // ';' outside quotes, the closing quote inside.
      while (scanned + 8 <= line.length) {
        const std::uint64_t word = LoadWord(line.chars.data() + scanned);
        const std::uint64_t marks = quotes.Inside() ? BytesEqualTo(word, quotes.open)
                                                    : BytesEqualTo(word, '\'') | BytesEqualTo(word, '"') |
                                                          BytesEqualTo(word, ';');
        if (marks != 0) {
          scanned += FirstMarkedByte(marks);
          break;
        }
        scanned += 8;
      }
      if (scanned == line.length) return;
      const std::uint8_t c = line.chars[scanned++];
      if (c == ';' && !quotes.Inside()) {
        comment = true;
      } else {
        quotes.See(c);
      }
    }
  }
};

// A tab: to the next stop of 8 columns, within the line's room; inside
// quotes (outside a comment) the tab itself, a character of the text, else
// blanks.
void PutTab(LineBuffer& line, std::size_t& columns, TextScan& scan) {
  const std::size_t stop = std::min((columns | 7) + 1, kLineTextRoom);
  scan.Follow(line);
  if (scan.quotes.Inside() && !scan.comment) {
    line.chars[line.length++] = kTab;
  } else {
    if (line.length + 8 <= line.chars.size()) {
      std::memset(line.chars.data() + line.length, ' ', 8);  // those past the stop do not count
    } else {
      std::fill_n(line.chars.begin() + static_cast<std::ptrdiff_t>(line.length), stop - columns, ' ');
    }
    line.tabs[line.tabCount++] = static_cast<std::uint16_t>(line.length);
    line.length += stop - columns;
  }
  columns = stop;
}

// A character the reader leaves out of the text, for the columns.
void NoteDropped(LineBuffer& line) {
  const auto at = static_cast<std::uint16_t>(line.length);
  if (line.droppedCount > 0 && line.dropped[line.droppedCount - 1].position == at) {
    ++line.dropped[line.droppedCount - 1].count;
  } else {
    line.dropped[line.droppedCount++] = {at, 1};
  }
}

// Whether the open file is one the run writes: its HEX file, its listing
// or the printer's file.
bool MadeByTheRun(const SourceReader& reader, OsServices& os, const std::string& identity) {
  if (identity.empty()) return false;
  for (const FileHandle& made : reader.madeFiles) {
    if (os.NamedFileIdentity(made, FilePlace::kOutput) == identity) return true;
  }
  return reader.printsToFile && os.PrinterIdentity() == identity;
}

}  // namespace

void RecordDigest::Take(const Record& record, std::size_t fill) {
  ++records;
  std::uint64_t products = fill;  // pairs of words, each word with its key, multiplied
  std::uint64_t turns = fill;     // every word, turned in
  if (fill > 0) {  // a record with data is completed with NUL bytes
    for (std::size_t pair = 0; pair < kRecordSize / 16; ++pair) {
      const std::uint64_t first = LoadWord(record.data() + 16 * pair);
      const std::uint64_t second = LoadWord(record.data() + 16 * pair + 8);
      products += (first + kDigestKeys[2 * pair]) * (second + kDigestKeys[2 * pair + 1]);
      turns = std::rotl(std::rotl(turns, 7) ^ first, 7) ^ second;
    }
  }
  low = Mix(low, products);
  high = Mix(high, turns);
}

void RecordDigest::MarkOpening() {
  constexpr std::uint64_t kOpening = 0x4F50454E494E4721ULL;  // a mark, not a record: the count stays
  low = Mix(low, kOpening);
  high = Mix(high, ~kOpening);
}

bool FileReadings::Agree(const std::string& name, const RecordDigest& whole) {
  const auto [first, added] = first_.try_emplace(name, whole);
  return added || first->second == whole;
}

void SourceFile::Rewind() {
  readIndex = kRecordSize;
  recordFill = 0;
  dataEnded = false;
  finished = false;
  lineNumber = 0;
  terminatorWasCr = false;
}

void SourceReader::StartPass() {
  main.Rewind();
  includes.clear();
  lineDepth = 0;
  includesAsked = 0;
  main.taken = RecordDigest{};
  trouble = ReadingTrouble{};
  main.trouble = &trouble;
}

bool SourceReader::AtEnd() const {
  for (const SourceFile& include : includes) {
    if (!include.finished) return false;
  }
  return main.finished;
}

void ReadLine(SourceReader& reader, OsServices& os, ErrorState& errors) {
  errors.StartLine();
  while (!reader.includes.empty() && reader.includes.back().finished) {  // on with the next, or the includer
    FinishReading(reader, reader.includes.back(), os);
    os.FileClose(reader.includes.back().handle);
    reader.includes.pop_back();
  }
  if (!reader.includes.empty()) reader.includes.back().waiting = false;
  reader.lineDepth = reader.includes.size();
  SourceFile& file = reader.includes.empty() ? reader.main : reader.includes.back();
  LineBuffer& line = reader.line;
  line.length = 0;
  line.tabCount = 0;
  line.droppedCount = 0;
  std::size_t columns = 0;  // of the text, a tab kept in quotes counted as its blanks
  TextScan scan;
  ++file.lineNumber;
  bool afterCarriageReturn = file.terminatorWasCr;
  int terminator = kNoData;

  for (;;) {
    if (columns == kLineTextRoom) {
      bool lost = false;
      terminator = SkipRestOfLine(file, os, lost);
      scan.Follow(line);  // the rest of a comment is no loss
      if (lost && !scan.comment) RecordError(errors, ErrorLetter::kLineTooLong, {line.length, line.length});
      break;
    }
    if (!FillRecord(file, os)) {  // the end of the data ends the line as LF does
      terminator = kLineFeed;
      break;
    }
    if (CopyPlainRun(file, line, columns) > 0) {
      afterCarriageReturn = false;
      if (columns == kLineTextRoom || file.readIndex == file.recordFill) continue;
    }
    const std::uint8_t c = file.record[file.readIndex++];  // not plain
    if (c == kLineFeed && afterCarriageReturn) {  // CR CR LF: the LF follows a CR
      afterCarriageReturn = false;
      continue;
    }
    afterCarriageReturn = false;
    if (c == kLineFeed) {  // a bare LF ends the line as CR LF does
      terminator = kLineFeed;
      break;
    }
    if (c == kCarriageReturn) {
      terminator = NextSourceChar(file, os);
      break;
    }
    if (c == kTab) {
      PutTab(line, columns, scan);
      continue;
    }
    if (c == 0 || c == kDelete) {
      NoteDropped(line);
      continue;
    }
    if (c < 0x20) {  // other control codes, 1AH among them; from 80H up is UTF-8 text
      RecordError(errors, ErrorLetter::kIllegalCharacter, {line.length, line.length});
      NoteDropped(line);
      continue;
    }
    line.chars[line.length++] = static_cast<std::uint8_t>(c);
    ++columns;
  }
  EndLineText(line, terminator);
  file.terminatorWasCr = terminator == kCarriageReturn;
  file.finished = Exhausted(file, os);
}

// The files of a line go on the stack in the order named: each below
// the ones before it, so that the first is read first. The includers are
// the source and the files below them that are not waiting.
std::string_view IncludeFaultText(IncludeFault fault) {
  switch (fault) {
    case IncludeFault::kNone: break;
    case IncludeFault::kNotFound: return "not found";
    case IncludeFault::kTooDeep: return "nested deeper than 16";
    case IncludeFault::kIncludesItself: return "includes itself";
    case IncludeFault::kMadeByTheRun: return "is an output of this run";
  }
  return "";
}

std::uint32_t SourceReader::FileIdOf(const std::string& name) {
  const auto [entry, added] = fileIds.try_emplace(name, static_cast<std::uint32_t>(files.size()));
  if (added) files.push_back(name);
  return entry->second;
}

IncludeFault BeginInclude(SourceReader& reader, OsServices& os, std::string_view path) {
  ++reader.includesAsked;
  SourceFile include;
  // What the same name beside the same file found before in the run: a file
  // that has gone, or come, since is a changed file.
  const std::string asked = reader.LineFile().name + '\n' + std::string(path);
  const bool opened = os.FileOpenBeside(include.handle, reader.LineFile().handle, path);
  const std::string found = opened ? os.HostFileName(include.handle, FilePlace::kSource) : std::string();
  const auto [before, first] = reader.includesFound.try_emplace(asked, found);
  if (!first && before->second != found && !reader.changed) reader.changed = found.empty() ? before->second : found;
  if (!opened) return IncludeFault::kNotFound;
  const std::string identity = os.FileIdentity(include.handle);
  IncludeFault fault = MadeByTheRun(reader, os, identity) ? IncludeFault::kMadeByTheRun
                       : identity == os.FileIdentity(reader.main.handle) ? IncludeFault::kIncludesItself
                                                                         : IncludeFault::kNone;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < reader.lineDepth; ++i) {
    const SourceFile& includer = reader.includes[i];
    if (includer.waiting) continue;
    ++depth;
    if (fault == IncludeFault::kNone && identity == os.FileIdentity(includer.handle)) {
      fault = IncludeFault::kIncludesItself;
    }
  }
  if (fault == IncludeFault::kNone && depth == kMostIncludeDepth) fault = IncludeFault::kTooDeep;
  if (fault != IncludeFault::kNone) {
    os.FileClose(include.handle);
    return fault;
  }
  include.name = found;
  include.fileId = reader.FileIdOf(found);
  include.trouble = &reader.trouble;

  include.waiting = reader.includes.size() > reader.lineDepth;  // the line named one before it
  // On the stack before its first record is read, so that a run ended by
  // the read closes it too.
  const auto at = reader.includes.begin() + static_cast<std::ptrdiff_t>(reader.lineDepth);
  SourceFile& placed = *reader.includes.insert(at, std::move(include));
  placed.finished = Exhausted(placed, os);  // an empty file adds no line
  if (placed.finished) {
    FinishReading(reader, placed, os);
    os.FileClose(placed.handle);
    reader.includes.erase(reader.includes.begin() + static_cast<std::ptrdiff_t>(reader.lineDepth));
  }
  return IncludeFault::kNone;
}

void FinishReadings(SourceReader& reader, OsServices& os) {
  for (SourceFile& include : reader.includes) FinishReading(reader, include, os);
  if (reader.main.handle.host >= 0) FinishReading(reader, reader.main, os);
}

void CloseSources(SourceReader& reader, OsServices& os) {
  for (SourceFile& include : reader.includes) os.FileClose(include.handle);
  reader.includes.clear();
  if (reader.main.handle.host >= 0) os.FileClose(reader.main.handle);
}

}  // namespace trevanik
