// harness.h - running the assembler in-process through the in-memory host
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/assembly.h"
#include "assembly/assembly_context.h"
#include "assembly/line_steps.h"
#include "driver/program_flow.h"
#include "os/memory_os.h"

namespace trevanik::testing {

// When the environment names a directory in TREVANIK_DUMP_SOURCES, writes
// `source` there (named by its contents), so that tools/compare-outputs can
// assemble every source the tests use with two builds of the program.
void NoteSource(std::string_view source);

// The console's last words after Control-C.
inline constexpr std::string_view kTerminatedByUser = "\r\nASSEMBLY TERMINATED BY USER \r\n";

// What a whole run left behind.
struct AssemblyRun {
  int status = -1;
  std::string console;
  std::string printer;
  std::string diagnostics;
  std::optional<std::string> hex;  // PROG.HEX on drive 0, if it exists
  std::optional<std::string> prn;  // PROG.PRN on drive 0, if it exists
};

// Stores `source` as PROG.H51 on drive 0, types "PROG" + `typedSuffix` + CR
// at the prompt (for example ".00X"), and runs the whole program. `setup`
// may add files, keys or faults to the host before the run.
AssemblyRun Assemble(std::string_view source, std::string_view typedSuffix = "",
                     const std::function<void(MemoryOs&)>& setup = {});

// Same, in batch use: `argumentLine` stands for the typed line.
AssemblyRun AssembleBatch(std::string_view source, std::string_view argumentLine,
                          const std::function<void(MemoryOs&)>& setup = {});

// The result of one statement.
struct LineResult {
  std::vector<std::uint8_t> bytes;
  char letter = ' ';
  std::uint16_t address = 0;       // LineAddress after the statement
  std::uint16_t nextLocation = 0;  // LocationCounter after the statement
  std::string listedText;          // the LineBuffer text as it would be listed
};

// A context for running single statements: the symbol table reset, pass 3,
// location counter 0. Lines run through it share symbols and IfSkip.
class StatementRunner {
 public:
  StatementRunner();
  // Runs `text` (one line, no line end) through the real line steps, from
  // the label field to the dispatch, in the given pass.
  LineResult Run(std::string_view text);
  // No address holds code yet; another pass number starts a new pass of the
  // symbols too (no name is defined by it yet), the same one goes on.
  void SetPass(std::uint8_t pass) {
    if (pass != ctx_.pass.passNumber) ctx_.symbols.StartPass();
    ctx_.pass.passNumber = pass;
    ctx_.emission.filled.reset();
  }
  void SetLocation(std::uint16_t location) { ctx_.emission.locationCounter = location; }
  // Whether Run notes each statement for tools/compare-outputs (a test of
  // many thousand statements notes them as whole sources instead).
  void NoteEachStatement(bool note) { noteEachStatement_ = note; }
  AssemblyContext& Context() { return ctx_; }
  MemoryOs& Os() { return os_; }

 private:
  MemoryOs os_;
  AssemblyJob job_;
  AssemblyContext ctx_;
  bool noteEachStatement_ = true;
};

// One statement in a fresh runner, at `location`.
LineResult AssembleStatement(std::string_view text, std::uint16_t location = 0);

}  // namespace trevanik::testing
