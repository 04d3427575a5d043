// assembly.h - the assembler as a function: a job in, every line observed, a result out
//
// Assemble runs the passes over one root source on a host: pass 1 builds the
// symbol table, the runs of pass 2 write the HEX file, pass 3 the listing.
// The job says which outputs it wants; the observer sees every pass and every
// line as it is assembled; the result tells how the run ended. Nothing here
// writes the program's own console texts (banner, progress, summary, the
// messages of an early end): the caller builds them from the observer and the
// result. A listing sent to the console or the printer, and the faulty lines
// shown with the listing off, are outputs the job asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_letter.h"
#include "core/line_record.h"
#include "os/os_services.h"
#include "source/source_reader.h"
#include "symbols/symbol_table.h"

namespace trevanik {

// Where the listing of pass 3 goes.
enum class ListingKind : std::uint8_t {
  kNone,         // nowhere, and no faulty line is shown
  kFaultyLines,  // no listing: the faulty lines and their error lines on the console
  kFile,         // the listing file of the job
  kConsole,
  kPrinter,
};

struct AssemblyJob {
  FileHandle source;                  // the root source, named on the host (if open, pass 1 reads it)
  std::optional<FileHandle> hexFile;  // none: the runs of pass 2 write nothing
  ListingKind listing = ListingKind::kFaultyLines;
  FileHandle listingFile;             // for ListingKind::kFile
  // Files no include may be besides the job's own outputs (a caller that
  // writes those itself names them here).
  std::vector<FileHandle> notIncludable;
  bool keepDiagnostics = false;       // the result keeps them (the observer sees them either way)
  bool keepSymbols = false;           // the result lists the symbols, with where they are defined
  bool keepReferences = false;        // and every place of the final pass that refers to them
  // Pass 3 may list the lines as the last run of pass 2 recorded them, when
  // nothing they depend on has changed; false: it assembles every line.
  bool reusePass2 = true;
};

// A pass as it starts or ends. `silent`: the pass writes no output and looks
// at no key (pass 2 without a HEX file, every pass after the source ran out
// without END).
struct PassInfo {
  std::uint8_t pass = 0;
  int run = 1;            // the runs of pass 2 count from 1
  bool silent = false;
  const SymbolTable& symbols;
};

// A line once it is assembled, in any pass.
struct AssembledLine {
  std::uint8_t pass = 0;
  LineOrigin origin;                 // the file's number in AssemblyResult::files, and the line
  std::string_view fileName;         // the file it came from, as diagnostics name it
  std::uint32_t lineNumber = 0;      // its number there, from 1
  bool fromRoot = true;              // not from an include file
  std::string_view text;             // as the reader delivered it, tabs expanded
  std::uint16_t startAddress = 0;    // the location counter when the line began
  FinishedLine line;                 // what the output writers took from it
};

// A faulty line of the final pass: its letter, what the error is about (a
// range of characters of the line as written, counted from 0, and a short
// detail such as the undefined name), and where the line is.
struct Diagnostic {
  ErrorLetter letter = ErrorLetter::kNone;
  std::uint32_t file = 0;       // its number in AssemblyResult::files
  std::string fileName;
  std::uint32_t lineNumber = 0;
  std::uint32_t column = 0;     // the first character it is about
  std::uint32_t endColumn = 0;  // behind the last
  std::string detail;
};

// Where something stands: a line of a file of the run, and columns of the
// line as written, counted from 0.
struct SourceSite {
  LineOrigin origin;
  std::uint32_t column = 0;
  std::uint32_t endColumn = 0;
};

// What defined a name.
enum class SymbolKind : std::uint8_t {
  kPredefined,  // a name of the chip
  kLabel,       // the address of its statement
  kEquate,      // EQU
  kRegister,    // EQU of a register
  kSet,         // SET
  kBit,         // BIT
  kData,        // DATA
};

// A name of the table after the run.
struct SymbolReport {
  std::string name;
  SymbolKind kind = SymbolKind::kLabel;
  std::uint16_t value = 0;
  bool referenced = false;
  bool multiple = false;                  // defined more than once
  std::optional<SourceSite> definition;   // none for a chip's name
  std::vector<SourceSite> references;     // when the job keeps them
};

// Sees the run as it goes; every call has a default that does nothing.
class AssemblyObserver {
 public:
  virtual ~AssemblyObserver() = default;
  // Whether LineAssembled is wanted: an observer of the passes alone lets
  // the engine skip what only a line's observer would see.
  virtual bool SeesLines() const { return true; }
  virtual void PassStarting(const PassInfo&) {}
  virtual void LineAssembled(const AssembledLine&) {}
  // `endSeen`: the pass ended at its END line, not at the end of the source.
  virtual void PassEnded(const PassInfo&, bool /*endSeen*/, std::uint32_t /*errorCount*/) {}
  virtual void Diagnosed(const Diagnostic&) {}
};

// How a run ended. The outputs are made beside their names and take their
// places only when the run ends well (the listing first, the HEX file last
// and only when pass 2 settled); a run that ends otherwise leaves the old
// ones as they were, but for the cases named.
enum class AssemblyEnd : std::uint8_t {
  kCompleted,         // every pass ended at END
  kNoEnd,             // the source ran out before END
  kUnsettled,         // pass 2 never ended with the symbols it began with: an old HEX file is deleted too
  kTerminatedByUser,  // Control-C, or a signal standing for it (in pass 3 the HEX file of pass 2
                      // takes its place, and so does a listing cut short while a line was written)
  kOutputFailure,     // an output file could not be created, written or put in place
  kReadFailure,       // a file could not be read
  kFileChanged,       // a file changed during the run: an old HEX file is deleted too
  kOutOfMemory,
};

struct AssemblyResult {
  AssemblyEnd end = AssemblyEnd::kCompleted;
  std::uint8_t endPass = 0;         // the pass in which the run ended early
  std::uint32_t errorCount = 0;     // faulty lines of the last pass that ran
  std::string sourceName;           // the root source as diagnostics name it
  FileHandle failedOutput;          // kOutputFailure: the file
  std::string failedOutputName;     // and its name on the host
  std::optional<ReadFailure> readFailure;  // kReadFailure: the file, and why
  std::string changedFile;          // kFileChanged: the file
  bool printerFailed = false;       // the printer lost the listing: no HEX file was put in place
  std::optional<SystemClockValue> clock;  // read once, when a summary needed it
  std::vector<Diagnostic> diagnostics;    // when the job keeps them
  std::vector<std::string> files;         // every file read, by number: the source first
  std::vector<SymbolReport> symbols;      // when the job keeps them, in the table's order
};

// Runs the job on `os`; the source must exist there (the caller has looked).
AssemblyResult Assemble(OsServices& os, const AssemblyJob& job, AssemblyObserver* observer = nullptr);

}  // namespace trevanik
