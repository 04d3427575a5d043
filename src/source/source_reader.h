// source_reader.h - the source reader: 128-byte records cut into lines, tabs expanded, include files
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error_letter.h"
#include "os/os_services.h"
#include "source/line_buffer.h"

namespace trevanik {

inline constexpr std::size_t kMostIncludeDepth = 16;  // include files within include files

// What a pass took from a file: the records it asked for and a digest of
// their contents (128 bits, so that two different readings of a file
// practically never agree). Two passes that took equal digests from the
// source were given the same characters.
struct RecordDigest {
  std::uint32_t records = 0;  // FileReadNext calls, the last one with no data included
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  // Adds one record as FileReadNext delivered it: `fill` bytes of data.
  void Take(const Record& record, std::size_t fill);
  bool operator==(const RecordDigest&) const = default;
};

// Reads the first `records` records of `file` afresh, from record 0, and
// answers their digest; the file's position is left behind them.
RecordDigest DigestOf(OsServices& os, FileHandle& file, std::uint32_t records);

// Where a line came from: a file of the run (its number in
// SourceReader::files) and its line there, from 1.
struct LineOrigin {
  std::uint32_t file = 0;
  std::uint32_t line = 0;

  bool operator==(const LineOrigin&) const = default;
};

// One file being read: its handle, the record in hand and its lines so far.
struct SourceFile {
  FileHandle handle;
  std::string name;           // the file's name on the host, for diagnostics
  std::uint32_t fileId = 0;   // its number in SourceReader::files
  Record record{};
  std::size_t recordFill = 0;           // bytes of the record that hold data
  std::size_t readIndex = kRecordSize;  // kRecordSize: record used up
  bool dataEnded = false;               // the file has no more records
  bool finished = false;                // no line follows the one read last
  std::uint32_t lineNumber = 0;         // 1-based number of the line read last
  bool terminatorWasCr = false;         // the last line's CR was followed by a CR
  bool digested = false;                // its records go into `taken`
  RecordDigest taken;                   // the records read since the rewind

  // Marks the record used up and the line count 0, so that the next
  // character read fetches the file's record 0.
  void Rewind();
};

// State of the reader: the source, the files it includes, and the line in
// hand. Everything but the main source's handle and name lives for a pass.
struct SourceReader {
  SourceFile main;                   // opened by the dialogue, again for every pass
  std::vector<SourceFile> includes;  // the files being included, the innermost last
  std::size_t lineDepth = 0;         // how deep in the includes the line in hand was read
  std::uint32_t includesAsked = 0;   // $INCLUDE lines of the pass, also those that failed
  LineBuffer line;
  // The names of every file the run has read, the source first: kept from
  // pass to pass, so that a file keeps its number.
  std::vector<std::string> files;
  std::unordered_map<std::string, std::uint32_t> fileIds;  // and their numbers

  // `digestSource`: the digest of the source's records is kept.
  void StartPass(bool digestSource = false);
  // The file the line in hand came from, and the line's origin.
  const SourceFile& LineFile() const { return lineDepth == 0 ? main : includes[lineDepth - 1]; }
  LineOrigin Origin() const { return {LineFile().fileId, LineFile().lineNumber}; }
  // The number of the file of this name, given it when it is new.
  std::uint32_t FileIdOf(const std::string& name);
  // Whether no line follows: every include finished, and the source too.
  bool AtEnd() const;
};

// Fills the LineBuffer with the next line, from the innermost file being
// included or else the source; resets the error letter (and may record I or
// L). An include file ends at its end or at a 1AH, and its includer goes on.
void ReadLine(SourceReader& reader, OsServices& os, ErrorState& errors);

// Why an include file cannot be read.
enum class IncludeFault : std::uint8_t {
  kNone,
  kNotFound,        // no such file (or no regular file)
  kTooDeep,         // includes nested deeper than kMostIncludeDepth
  kIncludesItself,  // a file that is being included already
};

// What the detail of an F says about a fault.
std::string_view IncludeFaultText(IncludeFault fault);

// Opens `path` beside the file of the line in hand, so that its lines come
// next. Answers why it cannot.
IncludeFault BeginInclude(SourceReader& reader, OsServices& os, std::string_view path);

// Closes the source and every include file.
void CloseSources(SourceReader& reader, OsServices& os);

}  // namespace trevanik
