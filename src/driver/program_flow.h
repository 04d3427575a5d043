// program_flow.h - the dialogue, the three passes, the line loop and the ways out
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/os_services.h"

namespace trevanik {

struct RunContext;

// The option letters typed as the file type.
struct AssemblyOptions {
  std::uint8_t sourceDrive = 0;
  std::uint8_t hexDestination = 0;  // a drive or kNoFile
  std::uint8_t prnDestination = 0;  // a drive, kNoFile, kToConsole or kToPrinter
};

inline constexpr std::uint8_t kNoFile = 'Z';
inline constexpr std::uint8_t kToConsole = 'X';
inline constexpr std::uint8_t kToPrinter = 'Y';

// EndMark values.
inline constexpr std::uint8_t kPassGoesOn = 0x00;
inline constexpr std::uint8_t kEndProcessed = 0x1A;
inline constexpr std::uint8_t kLastLineRead = 0xFF;

// Exit statuses.
inline constexpr int kExitClean = 0;    // pass 3 found no faulty line
inline constexpr int kExitFaulty = 1;   // pass 3 found faulty lines
inline constexpr int kExitAborted = 2;  // the run ended early

struct DriverState {
  std::uint8_t passNumber = 0;
  AssemblyOptions options;
  std::uint8_t endMark = kPassGoesOn;
  FileHandle sourceFile;
  FileHandle outputFile;
  bool outputOpen = false;     // OutputFile is open
  bool outputCreated = false;  // this pass created OutputFile
  bool batch = false;       // the name came from the command line
  std::string sourceHostName;  // the source's name on disk, for diagnostics
};

// How the program was started.
struct RunSettings {
  // Batch use: this line stands for the typed one; no banner, no prompt.
  std::optional<std::string> typedLine;
};

// The program's whole life; answers the exit status.
int RunAssembler(OsServices& os, const RunSettings& settings = {});

// Thrown to end the program; caught by RunAssembler.
struct ProgramEnd {
  int status;
};

[[noreturn]] void EndProgram(RunContext& ctx, int status);

// Shows "CANNOT WRITE NAME.HEX - Assembly aborted" (or .PRN), deletes the
// incomplete output file and ends the program.
[[noreturn]] void AbortOnOutputFailure(RunContext& ctx);

// Control-C: deletes the output file of this pass (when `deleteOutput`),
// shows the termination message and ends the program.
[[noreturn]] void TerminateByUser(RunContext& ctx, bool deleteOutput);

void StartPass(RunContext& ctx);
void StartLine(RunContext& ctx);
void RunPass(RunContext& ctx, std::uint8_t passNumber);
// Steps from the label field to the dispatch, on the line in the LineBuffer.
void ProcessStatement(RunContext& ctx);

}  // namespace trevanik
