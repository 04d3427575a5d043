// harness.cpp - running the assembler in-process through the in-memory host
#include "support/harness.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "assembly/line_steps.h"
#include "driver/program_flow.h"
#include "symbols/symbol_table.h"

namespace trevanik::testing {

namespace {

// Runs the assembler inside the test process, as a whole program or one statement at a time. A
// whole run puts the source on an in-memory host as PROG.H51, gives the command as typed keys or
// as a settings line, lets setup change the host, and gathers the console, printer and output
// files once the program returns. Single statements skip the driver: the text goes into the
// context's line buffer, and the result is read back from the context, whose symbols and location
// carry over to the next statement.
AssemblyRun Collect(MemoryOs& os, int status) {
  AssemblyRun run;
  run.status = status;
  run.console = os.Console();
  run.printer = os.Printer();
  run.diagnostics = os.Diagnostics();
  run.hex = os.FileContents(0, "PROG.HEX");
  run.prn = os.FileContents(0, "PROG.PRN");
  return run;
}

}  // namespace

void NoteSource(std::string_view source) {
  const char* dir = std::getenv("TREVANIK_DUMP_SOURCES");
  if (dir == nullptr || *dir == '\0') return;
  // Equal sources hash alike, so a source assembled again overwrites its own file instead of
  // adding another.
  const std::size_t hash = std::hash<std::string_view>{}(source);
  std::ofstream(std::string(dir) + "/t" + std::to_string(hash) + ".h51", std::ios::binary) << source;
}

AssemblyRun Assemble(std::string_view source, std::string_view typedSuffix,
                     const std::function<void(MemoryOs&)>& setup) {
  NoteSource(source);
  MemoryOs os;
  os.AddFile(0, "PROG.H51", source);
  os.TypeKeys("PROG");
  os.TypeKeys(typedSuffix);
  os.TypeKeys("\r");
  // The command line is already typed here, so keys that setup adds come after its carriage
  // return.
  if (setup) setup(os);
  const int status = RunAssembler(os);
  return Collect(os, status);
}

AssemblyRun AssembleBatch(std::string_view source, std::string_view argumentLine,
                          const std::function<void(MemoryOs&)>& setup) {
  NoteSource(source);
  MemoryOs os;
  os.AddFile(0, "PROG.H51", source);
  if (setup) setup(os);
  RunSettings settings;
  settings.typedLine = std::string(argumentLine);
  const int status = RunAssembler(os, settings);
  return Collect(os, status);
}

StatementRunner::StatementRunner() : ctx_(os_, job_) {
  ctx_.symbols.Reset();
  ctx_.pass.passNumber = 3;
}

LineResult StatementRunner::Run(std::string_view text) {
  if (noteEachStatement_) NoteSource(std::string(text) + "\r\n\tEND\r\n");
  StartLine(ctx_);
  LineBuffer& line = ctx_.source.line;
  // Longer text is cut to kLineTextRoom. The CR and LF stored behind it are not counted in length,
  // which keeps them out of listedText below.
  line.length = std::min(text.size(), kLineTextRoom);
  for (std::size_t i = 0; i < line.length; ++i) line.chars[i] = static_cast<std::uint8_t>(text[i]);
  line.chars[line.length] = kCarriageReturn;
  line.chars[line.length + 1] = kLineFeed;
  ctx_.errors.StartLine();
  ctx_.directives.endProcessed = false;
  ProcessStatement(ctx_);

  LineResult result;
  const LineCode& code = ctx_.emission.code;
  result.bytes.assign(code.bytes.begin(), code.bytes.begin() + static_cast<std::ptrdiff_t>(code.count));
  result.letter = LetterOf(ctx_.errors.letter);
  result.address = ctx_.emission.lineAddress;
  result.nextLocation = ctx_.emission.locationCounter;
  result.listedText.assign(line.chars.begin(), line.chars.begin() + static_cast<std::ptrdiff_t>(line.length));
  return result;
}

LineResult AssembleStatement(std::string_view text, std::uint16_t location) {
  StatementRunner runner;
  runner.SetLocation(location);
  return runner.Run(text);
}

}  // namespace trevanik::testing
