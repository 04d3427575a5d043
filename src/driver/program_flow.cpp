// program_flow.cpp - the three passes, the line loop and the ways out
#include "driver/program_flow.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "codegen/directives.h"
#include "codegen/dispatch.h"
#include "core/run_end.h"
#include "driver/controls.h"
#include "driver/dialogue.h"
#include "driver/run_context.h"
#include "output/hex_writer.h"
#include "output/listing_writer.h"
#include "output/report.h"
#include "source/source_reader.h"
#include "statement/control_line.h"
#include "statement/keyword_tables.h"
#include "statement/operands.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

void CloseSource(RunContext& ctx) { CloseSources(ctx.source, ctx.os); }

void CreateOutput(RunContext& ctx, OutputFile& file, std::string_view type, std::uint8_t drive) {
  if (!file.Create(ctx.os, OutputName(ctx.source.main.handle, type, drive))) throw OutputFailure{};
}

// A file that a pass read otherwise than pass 1 did: its name on the host.
struct FileChanged {
  std::string file;
};

// The end of a pass: every file it opened must hold what the run's first
// opening of it read.
void CheckReadings(RunContext& ctx) {
  FinishReadings(ctx.source, ctx.os);
  if (ctx.source.changed) throw FileChanged{*ctx.source.changed};
}

// The date and time of every summary of the run, read once.
const SystemClockValue& Clock(RunContext& ctx) {
  if (!ctx.driver.clock) ctx.driver.clock = ctx.os.SystemClock();
  return *ctx.driver.clock;
}

// The faulty line, named by its file and its line there, in the form of a
// compiler's error: "prog.h51:12: error: U Undefined symbol referenced".
void ReportDiagnostic(RunContext& ctx) {
  const SourceFile& origin = ctx.source.LineOrigin();
  std::string text = origin.name;
  text += ':';
  text += std::to_string(origin.lineNumber);
  text += ": error: ";
  text += LetterOf(ctx.errors.letter);
  text += ' ';
  text += MessageOf(ctx.errors.letter);
  text += '\n';
  ctx.os.DiagnosticText(text);
}

// Whether this run of pass 2 writes the HEX file (with the option Z the
// runs are silent: nothing written, nothing shown, no key looked at).
bool WritesHexFile(const RunContext& ctx) { return ctx.driver.options.hexDestination != kNoFile; }

// Pass 1 counts the lines and their bytes (the room pass 2 keeps); every
// run of pass 2 records its lines for pass 3.
void KeepLine(RunContext& ctx, const FinishedLine& line) {
  if (ctx.driver.passNumber == 1) {
    ++ctx.driver.linesRead;
    ctx.driver.bytesMade += line.bytes.size();
  } else if (ctx.driver.passNumber == 2) {
    ctx.results.Add(line);
  }
}

void WriteLineOutput(RunContext& ctx, const FinishedLine& line) {
  switch (ctx.driver.passNumber) {
    case 2:
      if (WritesHexFile(ctx)) HexLineStep(line, ctx.hex, ctx.hexFile);
      break;
    case 3:
      if (ctx.listingTarget) {
        ListLine(line, ctx.source.line, ctx.listing, *ctx.listingTarget);
        if (line.end) EndListing(*ctx.listingTarget, ctx.listing, ctx.symbols, ctx.errors.count, Clock(ctx));
      } else if (ctx.errors.LineFaulty()) {
        ListingTarget console(ListingTarget::Kind::kConsole, ctx.os, ctx.listingFile);
        ShowFaultyLine(line, ctx.source.line, ctx.listing, console);
      }
      if (ctx.driver.batch && ctx.errors.LineFaulty()) ReportDiagnostic(ctx);
      break;
    default: break;
  }
}

// The line in hand as pass 2 recorded it, with the letter it recorded (the
// reader's own, when the line kept it, stands in the record).
FinishedLine RepeatLine(RunContext& ctx) {
  const FinishedLine line = ctx.results.Next();
  ctx.errors.ForgetLine();
  if (line.letter != ErrorLetter::kNone) RecordError(ctx.errors, line.letter);
  return line;
}

// Opens the source again for pass 2 or 3; one that has gone away cannot
// be read.
void ReopenSource(RunContext& ctx) {
  FileHandle& source = ctx.source.main.handle;
  source.drive = ctx.driver.options.sourceDrive;
  source.record = 0;
  if (!ctx.os.FileOpen(source)) throw InputFailure{ctx.source.main.name, ctx.os.LastFileError()};
}

// A pass message, shown at once so that a long run shows its progress.
void ShowProgress(RunContext& ctx, std::string_view text) {
  ctx.os.ConsoleText(text);
  ctx.os.FlushConsole();
}

// Control-C: the pass's output file goes when the key came between lines;
// while a listing line was written, the listing as far as written takes
// the old one's place, and so does a HEX file that pass 2 finished when
// pass 3 is cut short. The message ends the line, so that a shell's prompt
// starts its own.
int EndByUser(RunContext& ctx, bool deleteOutput) {
  if (ctx.driver.passNumber == 3) {
    ctx.hexFile.Commit();
    if (!deleteOutput) ctx.listingFile.Commit();
  }
  ctx.os.ConsoleText("\r\nASSEMBLY TERMINATED BY USER \r\n");
  ReportFatal(ctx, ctx.source.main.name, "assembly terminated by user");
  return kExitAborted;
}

// An output file that could not be created, written or put in place: no
// output of the run is, and the old ones stay as they were.
int EndOnOutputFailure(RunContext& ctx) {
  const OutputFile& failed = ctx.hexFile.Failed() ? ctx.hexFile : ctx.listingFile;
  ctx.os.ConsoleText("\r\nCANNOT WRITE " + DisplayName(failed.Handle()) + " - Assembly aborted\r\n");
  ReportFatal(ctx, {}, "cannot write " + ctx.os.HostFileName(failed.Handle(), FilePlace::kOutput));
  return kExitAborted;
}

// A file that could not be read: as an output that could not be written.
int EndOnInputFailure(RunContext& ctx, const InputFailure& failure) {
  ctx.os.ConsoleText("\r\nCANNOT READ " + failure.file + " - Assembly aborted\r\n");
  ReportFatal(ctx, {}, "cannot read " + failure.file + ": " + failure.reason);
  return kExitAborted;
}

// Memory ran out: what the run holds goes first, so that the messages
// find room.
int EndOutOfMemory(RunContext& ctx) {
  ctx.results.Release();
  ctx.symbols.Reset(SymbolTable::Chip::kNone);
  ctx.os.ConsoleText("\r\nOUT OF MEMORY - Assembly aborted\r\n");
  ReportFatal(ctx, {}, "out of memory");
  return kExitAborted;
}

bool IsDrive(std::uint8_t destination) { return destination < kDriveCount; }

// Pass 2 runs again until it ends with the symbol state it started with, so
// that pass 3 assembles every line as the HEX file has it. After this many
// runs it goes on only while each run changes a symbol that no run changed
// before (a chain of forward equates settles one link a run, and has as many
// links at most as the program has names); a state that keeps changing the
// same symbols never settles.
constexpr int kRunsBeforeOnlyNewChangesCount = 16;

// Marks in `changed` the symbols whose data differ from `start` in `end`
// (a name added since counts too); answers whether one was not marked yet.
bool MarkChanges(const std::vector<SymbolData>& start, const std::vector<SymbolData>& end,
                 std::vector<bool>& changed) {
  changed.resize(end.size());
  bool first = false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (i < start.size() && start[i] == end[i]) continue;
    first = first || !changed[i];
    changed[i] = true;
  }
  return first;
}

// The runs of pass 2; answers whether the symbol state settled.
bool RunPass2UntilSettled(RunContext& ctx) {
  if (WritesHexFile(ctx)) ShowProgress(ctx, "PASS # 2 - PRODUCING [HEX] FILE\r\n");
  std::vector<SymbolData> start = ctx.symbols.State();
  std::vector<bool> changed;  // the symbols some run has changed
  for (int run = 1;; ++run) {
    ReopenSource(ctx);
    ctx.results.Start(ctx.driver.linesRead, ctx.driver.bytesMade);
    RunPass(ctx, 2);
    ctx.results.Finish(ctx.source.includesAsked);
    CloseSource(ctx);
    std::vector<SymbolData> end = ctx.symbols.State();
    if (end == start) return true;
    if (!MarkChanges(start, end, changed) && run >= kRunsBeforeOnlyNewChangesCount) return false;
    start = std::move(end);
  }
}

// An end after which no HEX file may stand (one from before neither, as it
// is not the program's): it is deleted, and the messages say so.
int EndDeletingHex(RunContext& ctx, const std::string& shown, std::string_view file, const std::string& reported) {
  const bool withHex = WritesHexFile(ctx);
  if (withHex) {
    FileHandle hex = OutputName(ctx.source.main.handle, "HEX", ctx.driver.options.hexDestination);
    ctx.os.FileDelete(hex);
  }
  const std::string deleted = withHex ? " - HEX file deleted" : "";
  ctx.os.ConsoleText("\r\n" + shown + deleted + "\r\n");
  ReportFatal(ctx, file, reported + deleted);
  return kExitAborted;
}

// A HEX file that differs from the listing may not stand.
int EndUnsettled(RunContext& ctx) {
  return EndDeletingHex(ctx, "PHASE ERRORS DO NOT SETTLE", ctx.source.main.name, "phase errors do not settle");
}

// A file read otherwise than in pass 1: no output of the run stands.
int EndOnChange(RunContext& ctx, const FileChanged& change) {
  return EndDeletingHex(ctx, "FILE CHANGED DURING ASSEMBLY: " + change.file, change.file,
                        "changed during the assembly");
}

// The files the run makes, which no include may be.
void NoteMadeFiles(RunContext& ctx) {
  const AssemblyOptions& options = ctx.driver.options;
  const FileHandle& source = ctx.source.main.handle;
  if (options.hexDestination != kNoFile) ctx.source.madeFiles.push_back(OutputName(source, "HEX", options.hexDestination));
  if (IsDrive(options.prnDestination)) ctx.source.madeFiles.push_back(OutputName(source, "PRN", options.prnDestination));
  ctx.source.printsToFile = options.prnDestination == kToPrinter;
}

ListingTarget::Kind TargetKindOf(std::uint8_t prnDestination) {
  switch (prnDestination) {
    case kToConsole: return ListingTarget::Kind::kConsole;
    case kToPrinter: return ListingTarget::Kind::kPrinter;
    default: return ListingTarget::Kind::kFile;
  }
}

}  // namespace

void EndProgram(int status) { throw ProgramEnd{status}; }

void ReportFatal(RunContext& ctx, std::string_view file, std::string_view message) {
  if (!ctx.driver.batch) return;
  std::string text = "trevanik: ";
  if (!file.empty()) {
    text += file;
    text += ": ";
  }
  text += "error: ";
  text += message;
  text += '\n';
  ctx.os.DiagnosticText(text);
}

void StartPass(RunContext& ctx) {
  ctx.symbols.StartPass();
  ctx.errors.StartPass();
  ctx.emission.StartPass();
  ctx.directives.StartPass();
  ctx.hex.StartPass();
  ctx.source.StartPass();
  ctx.listing.StartPass();
  ctx.listingTarget.reset();

  // Each run of pass 2 makes the HEX file anew; the run before's goes.
  const AssemblyOptions& options = ctx.driver.options;
  if (ctx.driver.passNumber == 2 && options.hexDestination != kNoFile) {
    ctx.hexFile.Discard();
    CreateOutput(ctx, ctx.hexFile, "HEX", options.hexDestination);
  } else if (ctx.driver.passNumber == 3 && IsDrive(options.prnDestination)) {
    CreateOutput(ctx, ctx.listingFile, "PRN", options.prnDestination);
  }
  if (ctx.driver.passNumber == 3 && options.prnDestination != kNoFile) {
    ctx.listingTarget.emplace(TargetKindOf(options.prnDestination), ctx.os, ctx.listingFile);
  }
}

void StartLine(RunContext& ctx) {
  ctx.emission.StartLine();
  ctx.statement.StartLine();
  ctx.directives.StartLine();
}

void ProcessStatement(RunContext& ctx) {
  const LineBuffer& line = ctx.source.line;
  Statement& st = ctx.statement;
  if (ctx.directives.Skipping() && SkipsLine(line, ctx.directives)) {
    st.lineFlags |= line_flag::kNoStatement;  // listed without address or bytes
    ctx.errors.ForgetLine();                   // a letter the reader recorded
    return;
  }
  if (IsControlLine(line)) {
    ProcessControlLine(ctx);
    return;
  }
  const ExpressionScope scope{ctx.symbols, ctx.emission.locationCounter, ctx.errors};
  const std::uint8_t pass = ctx.driver.passNumber;
  const bool fields = ReadLabelField(line, st, ctx.errors);
  if (!st.Flag(line_flag::kNoStatement)) ctx.directives.statementSeen = true;
  if (fields && ReadMnemonicField(line, st, ctx.errors)) {
    switch (st.instructionClass) {
      case instruction_class::kDw:
        ReadDwItems(line, st, ctx.emission, scope);
        DispatchStatement(st, ctx.emission, ctx.directives, scope, pass);
        break;
      case instruction_class::kDb:
        ReadDbItems(line, st, ctx.emission, scope);
        DispatchStatement(st, ctx.emission, ctx.directives, scope, pass);
        break;
      default:
        if (ParseOperands(line, st, scope)) DispatchStatement(st, ctx.emission, ctx.directives, scope, pass);
        break;
    }
  }
}

FinishedLine FinishLine(const RunContext& ctx) {
  return FinishedLine{ctx.emission.lineAddress,
                      ctx.emission.code.View(),
                      ctx.errors.letter,
                      ctx.statement.Flag(line_flag::kNoStatement),
                      ctx.directives.recordBreak,
                      ctx.directives.endProcessed,
                      ctx.directives.lineListed};
}

void RunPass(RunContext& ctx, std::uint8_t passNumber) {
  ctx.driver.passNumber = passNumber;
  StartPass(ctx);
  ctx.source.main.handle.record = 0;
  // Repeating, the recorded lines end with the END line, where the pass
  // ends too.
  const bool repeating = passNumber == 3 && ctx.driver.repeating;
  if (repeating) ctx.results.Rewind();
  for (;;) {
    StartLine(ctx);
    // Repeated with the listing off, the pass shows faulty lines only: it
    // reads none after the last one.
    if (!repeating || ctx.listingTarget || ctx.results.FaultyLineAhead()) {
      ReadLine(ctx.source, ctx.os, ctx.errors);
    } else {
      ctx.errors.StartLine();
    }
    FinishedLine line;
    if (repeating) {
      line = RepeatLine(ctx);
    } else {
      ProcessStatement(ctx);
      line = FinishLine(ctx);
    }
    KeepLine(ctx, line);
    WriteLineOutput(ctx, line);
    // A signal ends every pass; the keyboard is looked at in passes 2 and 3.
    const bool silent = passNumber == 2 && !WritesHexFile(ctx);
    if (ctx.os.SignalArrived() ||
        (passNumber >= 2 && !silent && ctx.os.KeyWaiting() && ctx.os.KeyRaw() == kControlC)) {
      throw UserTermination{true};
    }
    if (line.end) {  // END on the last line too
      CheckReadings(ctx);
      return;
    }
    if (ctx.source.AtEnd()) {
      CheckReadings(ctx);  // passes 2 and 3 find END where pass 1 did, unless a file changed
      ctx.os.ConsoleText("\r\nNo END operator found - Assembly aborted\r\n");
      ReportFatal(ctx, ctx.source.main.name, "no END statement");
      EndProgram(kExitAborted);
    }
  }
}

int RunAssembler(OsServices& os, const RunSettings& settings) {
  RunContext ctx(os);
  ctx.driver.batch = settings.typedLine.has_value();
  int status = kExitAborted;
  try {
    ctx.symbols.SetHashSeed(os.HashSeed());
    ctx.symbols.Reset();
    FileDialogue(ctx, settings);
    NoteMadeFiles(ctx);
    ShowAssembling(ctx);

    ShowProgress(ctx, "\r\nPASS # 1 - PRODUCING SYMBOL TABLE\r\n");
    RunPass(ctx, 1);
    CloseSource(ctx);

    const bool settled = RunPass2UntilSettled(ctx);

    // Pass 3 lists the lines as the last run of pass 2 recorded them when
    // that run settled and read the source alone.
    ctx.driver.passNumber = 3;
    ReopenSource(ctx);
    ctx.driver.repeating = settled && ctx.results.Repeatable();
    ShowProgress(ctx, "PASS # 3 - PRODUCING [PRN] FILE\r\n\n");
    RunPass(ctx, 3);
    CloseSource(ctx);

    const bool toPrinter = ctx.driver.options.prnDestination == kToPrinter;
    if (toPrinter) {
      ListingTarget printer(ListingTarget::Kind::kPrinter, ctx.os, ctx.listingFile);
      PrintSummary(printer, ctx.errors.count, Clock(ctx));
    }
    // The outputs take the places of the old ones, the HEX file last and
    // only when nothing failed: a run that fails leaves no new HEX file.
    const bool printed = !toPrinter || !os.PrinterFailed();
    if (!ctx.listingFile.Commit() || (settled && printed && !ctx.hexFile.Commit())) throw OutputFailure{};

    ListingTarget console(ListingTarget::Kind::kConsole, ctx.os, ctx.listingFile);
    PrintSummary(console, ctx.errors.count, Clock(ctx));
    status = !settled ? EndUnsettled(ctx) : ctx.errors.count == 0 ? kExitClean : kExitFaulty;
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const UserTermination& termination) {
    status = EndByUser(ctx, termination.deleteOutput);
  } catch (const OutputFailure&) {
    status = EndOnOutputFailure(ctx);
  } catch (const InputFailure& failure) {
    status = EndOnInputFailure(ctx, failure);
  } catch (const FileChanged& change) {
    status = EndOnChange(ctx, change);
  } catch (const std::bad_alloc&) {
    status = EndOutOfMemory(ctx);
  }
  // What was not committed goes: no output of a failed run is left.
  CloseSource(ctx);
  ctx.hexFile.Discard();
  ctx.listingFile.Discard();
  // A listing the printer lost is a listing not written.
  if (ctx.driver.options.prnDestination == kToPrinter && os.PrinterFailed()) status = kExitAborted;
  os.FlushConsole();
  return status;
}

}  // namespace trevanik
