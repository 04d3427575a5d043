// expected_output.h - what a run must leave behind, worked out from the passes line by line
//
// The fuzz targets run the whole program (RunAssembler on a MemoryOs) and,
// apart from it, observe the same source pass by pass through the public
// line steps (StartPass, StartLine, ReadLine, ProcessStatement), recording
// every line's address, bytes and error letter. From those records this file
// builds the HEX file, the listing, the console text and the diagnostics
// that the run must have produced, byte for byte, and checks invariants of
// the passes themselves. A violated check prints what it found and aborts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/line_record.h"

namespace trevanik {
class OsServices;
}  // namespace trevanik

namespace trevanik::fuzzing {

// Runs the whole program on `os`: in batch use with `typed` as the name of
// the command line, else at the prompt (the keys already typed).
int RunProgram(OsServices& os, const std::string& typed, bool batch);

// One line of one pass: the finished line that the pass driver hands to the
// output writers, kept with its text and where the line began.
struct ObservedLine {
  std::string text;              // the LineBuffer text as the reader delivered it
  std::uint16_t startAddress = 0;  // LocationCounter when the line began
  std::string sourceName;          // the file the line came from, and its line there
  std::uint32_t lineNumber = 0;
  bool fromSource = true;          // not from an include file
  // From the FinishedLine:
  std::uint16_t lineAddress = 0;   // LineAddress after the statement
  std::vector<std::uint8_t> bytes;
  char letter = ' ';
  bool noStatement = false;
  bool recordBreak = false;
  bool end = false;
  bool listed = true;
  // Of a faulty line of the final pass, as the engine diagnosed it.
  std::uint32_t column = 0;
  std::uint32_t endColumn = 0;
  std::string detail;

  void Take(const FinishedLine& finished);
};

struct ObservedPass {
  bool ran = false;
  bool silent = false;        // ran without output and looked at no key
  bool endProcessed = false;  // false: the source ran out first
  std::vector<ObservedLine> lines;
  std::uint32_t errorCount = 0;
  std::uint16_t endAddress = 0;
};

struct ObservedSymbol {
  std::string name;
  std::uint16_t value = 0;
  std::uint8_t flags = 0;
  bool registerEquate = false;
  bool definedInPass = true;  // by the pass before: a name it did not define is withdrawn next
  bool withdrawn = false;     // not listed, and a reference finds nothing
  bool operator==(const ObservedSymbol&) const = default;
};

struct ObservedAssembly {
  std::array<ObservedPass, 3> passes;  // passes[1]: the last run of pass 2
  int abortedInPass = 0;  // 0: all passes ended at END
  int pass2Runs = 0;      // pass 2 runs until it ends with the symbols it began with
  bool settled = false;   // it did
  bool lastRunChangedANewName = false;  // the last run of pass 2 changed a name no run before it had
  std::vector<ObservedSymbol> beforePass2, beforePass3, afterPass3;  // beforePass2: of the last run
};

// Files beside PROG.H51 that it may include: name on drive 0, contents
// (lines ended by CR LF).
using IncludeFiles = std::vector<std::pair<std::string, std::string>>;

// The include files of the fuzz targets: a chip's registers, code that
// includes more, one that includes itself, one that ends the source.
const IncludeFiles& StandardIncludeFiles();

// Runs the passes of the program on `source` (PROG.H51 on drive 0, with
// `includes` beside it): pass 1, the runs of pass 2 (which the program makes
// also when it writes no HEX file) and pass 3. `madeFiles` names the files
// on drive 0 the run writes ("PROG.HEX"), which no include may be.
ObservedAssembly ObserveAssembly(std::string_view source, const IncludeFiles& includes = {},
                                 const std::vector<std::string>& madeFiles = {});

// What the console shows after the summary when pass 2 did not settle.
std::string_view UnsettledMessage(bool withHex);

// The HEX file pass 2 must write, padding included.
std::string ExpectedHexFile(const ObservedPass& pass2);

// Where the listing goes.
enum class ListingTo { kFile, kConsole, kPrinter, kNowhere };

// The listing text of pass 3 for `to` (kFile: with the summary and the
// padding; kConsole, kPrinter: up to the symbol table's total); for
// kNowhere the faulty lines as the console shows them.
std::string ExpectedListing(const ObservedAssembly& run, ListingTo to);

// The end summary with MemoryOs's date and time.
std::string ExpectedSummary(const ObservedAssembly& run);

// What batch use reports on the diagnostics stream for pass 3.
std::string ExpectedDiagnostics(const ObservedAssembly& run, std::string_view sourceName);

// Exit status the run must answer.
int ExpectedStatus(const ObservedAssembly& run);

// Checks of the passes themselves; aborts on a violation. Among them the
// order of the include files: every control line that includes files is
// read here on its own terms and its files' lines counted, and the lines
// of each pass must come from the files it names, in the order written.
void CheckPasses(const ObservedAssembly& run, std::string_view source, const IncludeFiles& includes = {},
                 const std::vector<std::string>& madeFiles = {});

// Aborts with `what` and a short excerpt when `condition` is false.
void Require(bool condition, std::string_view what, std::string_view detail = {});

}  // namespace trevanik::fuzzing
