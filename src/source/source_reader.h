// source_reader.h - the source reader: 128-byte records cut into lines, tabs expanded, include files
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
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
// practically never agree). Two passes that took equal digests from a
// file were given the same characters.
struct RecordDigest {
  std::uint32_t records = 0;  // FileReadNext calls, the last one with no data included
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  // Adds one record as FileReadNext delivered it: `fill` bytes of data.
  void Take(const Record& record, std::size_t fill);
  // Marks where the file was opened again: the records of two openings
  // never run together.
  void MarkOpening();
  bool operator==(const RecordDigest&) const = default;
};

// What the run has read of each file, by the name the host gives it: the
// digest of the whole file as its first opening read it. Every opening
// reads its file to the end (a pass that stops early reads on, unseen), so
// that each opening can be held against the first: a file that another
// program changes during the run is found, however differently the passes
// read it (an include that a forward condition skips in one pass and reads
// in the next).
class FileReadings {
 public:
  // Holds the whole reading of an opening of `name` against the first;
  // answers false when it differs.
  bool Agree(const std::string& name, const RecordDigest& whole);

 private:
  std::unordered_map<std::string, RecordDigest> first_;
};

// Where a line came from: a file of the run (its number in
// SourceReader::files) and its line there, from 1.
struct LineOrigin {
  std::uint32_t file = 0;
  std::uint32_t line = 0;

  bool operator==(const LineOrigin&) const = default;
};

// A read that failed: the file, and why (the host's words).
struct ReadFailure {
  std::string file;
  std::string reason;
};

// What ended the reading of the pass before its END: a failed read, or a
// signal (which stands for Control-C). A file then reads as ended there.
struct ReadingTrouble {
  std::optional<ReadFailure> readFailure;
  bool signalled = false;

  bool Any() const { return readFailure.has_value() || signalled; }
};

// One file being read: its handle, the record in hand and its lines so far.
struct SourceFile {
  FileHandle handle;
  std::string name;           // the file's name on the host, for diagnostics
  std::uint32_t fileId = 0;   // its number in SourceReader::files
  ReadingTrouble* trouble = nullptr;  // where a failed read or a signal is noted
  Record record{};
  std::size_t recordFill = 0;           // bytes of the record that hold data
  std::size_t readIndex = kRecordSize;  // kRecordSize: record used up
  bool dataEnded = false;               // the file has no more records
  bool finished = false;                // no line follows the one read last
  bool waiting = false;                 // named by the line that named the file above it: comes after it
  std::uint32_t lineNumber = 0;         // 1-based number of the line read last
  bool terminatorWasCr = false;         // the last line's CR was followed by a CR
  RecordDigest taken;                   // what this opening has read of it

  // Marks the record used up and the line count 0, so that the next
  // character read fetches the file's record 0.
  void Rewind();
};

// State of the reader: the source, the files it includes, and the line in
// hand. Everything but the main source's handle and name, and the files
// the run makes, lives for a pass.
struct SourceReader {
  SourceFile main;                   // opened by the dialogue, again for every pass
  // The files being included, the innermost last; below the one being
  // read, those that the same $INCLUDE line named after it, waiting.
  std::vector<SourceFile> includes;
  std::size_t lineDepth = 0;         // how deep in the includes the line in hand was read
  std::uint32_t includesAsked = 0;   // $INCLUDE lines of the pass, also those that failed
  FileReadings readings;             // of the run
  std::optional<std::string> changed;  // a file an opening read otherwise than the first
  // Each include asked for in the run (the includer's name and the path
  // written) and the file it found, "" for none.
  std::unordered_map<std::string, std::string> includesFound;
  // The files the run makes (names of made files) and whether it writes
  // the printer's file: an include may be none of them.
  std::vector<FileHandle> madeFiles;
  bool printsToFile = false;
  LineBuffer line;
  ReadingTrouble trouble;            // of the pass
  // The names of every file the run has read, the source first: kept from
  // pass to pass, so that a file keeps its number.
  std::vector<std::string> files;
  std::unordered_map<std::string, std::uint32_t> fileIds;  // and their numbers

  void StartPass();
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
// L). An include file ends at its end or at a 1AH, and the next file its
// line named, or else its includer, goes on.
//
// Every record read goes into its opening's digest. A read that fails, and a
// signal that has come (looked for after every record: so also within a
// line that never ends), are noted in the pass's `trouble`, and the file
// reads as ended there: the caller ends the pass.
void ReadLine(SourceReader& reader, OsServices& os, ErrorState& errors);

// Why an include file cannot be read.
enum class IncludeFault : std::uint8_t {
  kNone,
  kNotFound,        // no such file (or no regular file)
  kTooDeep,         // includes nested deeper than kMostIncludeDepth
  kIncludesItself,  // a file that is being included already (the line's own earlier ones do not count)
  kMadeByTheRun,    // the run's HEX file, listing or printer's file
};

// What the detail of an F says about a fault.
std::string_view IncludeFaultText(IncludeFault fault);

// Opens `path` beside the file of the line in hand, so that its lines come
// after those of the files the same line named before it, or next. Answers
// why it cannot.
IncludeFault BeginInclude(SourceReader& reader, OsServices& os, std::string_view path);

// The end of a pass that went well: every file still open is read to its end
// and held against its first reading (a difference is noted in `changed`).
void FinishReadings(SourceReader& reader, OsServices& os);

// Closes the source and every include file.
void CloseSources(SourceReader& reader, OsServices& os);

}  // namespace trevanik
