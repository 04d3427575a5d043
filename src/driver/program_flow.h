// program_flow.h - the three passes, the line loop and the ways out
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/line_record.h"
#include "driver/dialogue.h"
#include "os/os_services.h"
#include "source/source_reader.h"

namespace trevanik {

struct RunContext;

// Exit statuses.
inline constexpr int kExitClean = 0;    // pass 3 found no faulty line
inline constexpr int kExitFaulty = 1;   // pass 3 found faulty lines
inline constexpr int kExitAborted = 2;  // the run ended early

struct DriverState {
  std::uint8_t passNumber = 0;
  AssemblyOptions options;
  bool batch = false;                      // the name came from the command line
  std::optional<SystemClockValue> clock;   // read once, for every summary of the run
  bool repeating = false;                  // pass 3 lists the lines of pass 2 as recorded
  std::size_t linesRead = 0;               // by pass 1, and the object bytes it made
  std::size_t bytesMade = 0;
};

// How the program was started.
struct RunSettings {
  // Batch use: this line stands for the typed one; no banner, no prompt.
  std::optional<std::string> typedLine;
  // Stands for the third option letter (kNoFile or kToConsole) when set.
  std::optional<std::uint8_t> listingDestination;
};

// The program's whole life; answers the exit status.
int RunAssembler(OsServices& os, const RunSettings& settings = {});

// Thrown to end the program with `status`; caught by RunAssembler.
struct ProgramEnd {
  int status;
};

[[noreturn]] void EndProgram(int status);

// In batch use, an early end of the run also goes to standard error, in the
// form build tools read: "trevanik: PROG.H51: error: no END statement", or
// without the file when `file` is empty.
void ReportFatal(RunContext& ctx, std::string_view file, std::string_view message);

void StartPass(RunContext& ctx);
void StartLine(RunContext& ctx);
void RunPass(RunContext& ctx, std::uint8_t passNumber);
// Steps from the label field to the dispatch, on the line in the LineBuffer.
void ProcessStatement(RunContext& ctx);
// The current line as the output writers take it.
FinishedLine FinishLine(const RunContext& ctx);

}  // namespace trevanik
