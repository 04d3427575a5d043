// program_flow.cpp - the program's life: the dialogue, the assembly, its console texts and the exit status
#include "driver/program_flow.h"

#include <string>

#include "assembly/assembly.h"
#include "driver/dialogue.h"
#include "output/listing_target.h"
#include "output/output_file.h"
#include "output/report.h"

namespace trevanik {

namespace {

// A pass message, shown at once so that a long run shows its progress.
void ShowProgress(OsServices& os, std::string_view text) {
  os.ConsoleText(text);
  os.FlushConsole();
}

// The console's view of the passes: their messages, and in batch use each
// faulty line of the final pass on standard error, in the form of a
// compiler's error, the column counted from 1:
// "prog.h51:12:17: error: U Undefined symbol referenced: NOSUCH".
class ConsoleObserver final : public AssemblyObserver {
 public:
  explicit ConsoleObserver(DriverContext& ctx) : ctx_(ctx) {}

  bool SeesLines() const override { return false; }

  void PassStarting(const PassInfo& pass) override {
    if (pass.silent) return;
    switch (pass.pass) {
      case 1: ShowProgress(ctx_.os, "\r\nPASS # 1 - PRODUCING SYMBOL TABLE\r\n"); break;
      case 2:
        if (pass.run == 1) ShowProgress(ctx_.os, "PASS # 2 - PRODUCING [HEX] FILE\r\n");
        break;
      case 3: ShowProgress(ctx_.os, "PASS # 3 - PRODUCING [PRN] FILE\r\n\n"); break;
      default: break;
    }
  }

  void Diagnosed(const Diagnostic& diagnostic) override {
    if (!ctx_.batch) return;
    std::string text = diagnostic.fileName;
    text += ':';
    text += std::to_string(diagnostic.lineNumber);
    text += ':';
    text += std::to_string(diagnostic.column + 1);
    text += ": error: ";
    text += LetterOf(diagnostic.letter);
    text += ' ';
    text += MessageOf(diagnostic.letter);
    if (!diagnostic.detail.empty()) {
      text += ": ";
      text += diagnostic.detail;
    }
    text += '\n';
    ctx_.os.DiagnosticText(text);
  }

 private:
  DriverContext& ctx_;
};

bool IsDrive(std::uint8_t destination) { return destination < kDriveCount; }

// The job the option letters describe.
AssemblyJob JobOf(const DriverContext& ctx) {
  const AssemblyOptions& options = ctx.options;
  AssemblyJob job;
  job.source = ctx.source;
  if (options.hexDestination != kNoFile) job.hexFile = OutputName(ctx.source, "HEX", options.hexDestination);
  switch (options.prnDestination) {
    case kNoFile: job.listing = ListingKind::kFaultyLines; break;
    case kToConsole: job.listing = ListingKind::kConsole; break;
    case kToPrinter: job.listing = ListingKind::kPrinter; break;
    default:
      job.listing = IsDrive(options.prnDestination) ? ListingKind::kFile : ListingKind::kFaultyLines;
      job.listingFile = OutputName(ctx.source, "PRN", options.prnDestination);
      break;
  }
  return job;
}

// An end after which no HEX file stands, not even one from before: the
// messages say so when the run was to make one.
void ReportWithoutHex(DriverContext& ctx, const std::string& shown, std::string_view file,
                      const std::string& reported) {
  const std::string deleted = ctx.options.hexDestination != kNoFile ? " - HEX file deleted" : "";
  ctx.os.ConsoleText("\r\n" + shown + deleted + "\r\n");
  ReportFatal(ctx, file, reported + deleted);
}

// The console texts of a run that ended early; answers the exit status.
int ReportEarlyEnd(DriverContext& ctx, const AssemblyResult& result) {
  switch (result.end) {
    case AssemblyEnd::kNoEnd:
      ctx.os.ConsoleText("\r\nNo END operator found - Assembly aborted\r\n");
      ReportFatal(ctx, result.sourceName, "no END statement");
      break;
    case AssemblyEnd::kTerminatedByUser:
      // The message ends the line, so that a shell's prompt starts its own.
      ctx.os.ConsoleText("\r\nASSEMBLY TERMINATED BY USER \r\n");
      ReportFatal(ctx, result.sourceName, "assembly terminated by user");
      break;
    case AssemblyEnd::kOutputFailure:
      ctx.os.ConsoleText("\r\nCANNOT WRITE " + DisplayName(result.failedOutput) + " - Assembly aborted\r\n");
      ReportFatal(ctx, {}, "cannot write " + result.failedOutputName);
      break;
    case AssemblyEnd::kReadFailure:
      ctx.os.ConsoleText("\r\nCANNOT READ " + result.readFailure->file + " - Assembly aborted\r\n");
      ReportFatal(ctx, {}, "cannot read " + result.readFailure->file + ": " + result.readFailure->reason);
      break;
    case AssemblyEnd::kFileChanged:
      ReportWithoutHex(ctx, "FILE CHANGED DURING ASSEMBLY: " + result.changedFile, result.changedFile,
                       "changed during the assembly");
      break;
    case AssemblyEnd::kOutOfMemory:
      ctx.os.ConsoleText("\r\nOUT OF MEMORY - Assembly aborted\r\n");
      ReportFatal(ctx, {}, "out of memory");
      break;
    case AssemblyEnd::kCompleted:
    case AssemblyEnd::kUnsettled:
      break;
  }
  return kExitAborted;
}

// The summary on the console (the printer's listing holds its own), and
// after that of a run whose pass 2 did not settle, the message: no HEX file
// stands, as it would differ from the listing.
int ReportCompleted(DriverContext& ctx, AssemblyResult& result) {
  if (!result.clock) result.clock = ctx.os.SystemClock();
  OutputFile noFile;
  ListingTarget console(ListingTarget::Kind::kConsole, ctx.os, noFile);
  PrintSummary(console, result.errorCount, *result.clock);
  if (result.end == AssemblyEnd::kUnsettled) {
    ReportWithoutHex(ctx, "PHASE ERRORS DO NOT SETTLE", result.sourceName, "phase errors do not settle");
    return kExitAborted;
  }
  return result.errorCount == 0 ? kExitClean : kExitFaulty;
}

int Run(DriverContext& ctx, const RunSettings& settings) {
  switch (FileDialogue(ctx, settings)) {
    case DialogueEnd::kSourceChosen: break;
    case DialogueEnd::kTerminatedByUser:
      ctx.os.ConsoleText("\r\nASSEMBLY TERMINATED BY USER \r\n");
      return kExitAborted;
    case DialogueEnd::kBadName:
    case DialogueEnd::kNoSource:
      return kExitAborted;
  }
  ShowAssembling(ctx);
  ConsoleObserver observer(ctx);
  AssemblyResult result = Assemble(ctx.os, JobOf(ctx), &observer);
  if (result.end == AssemblyEnd::kCompleted || result.end == AssemblyEnd::kUnsettled) {
    return ReportCompleted(ctx, result);
  }
  return ReportEarlyEnd(ctx, result);
}

}  // namespace

int RunAssembler(OsServices& os, const RunSettings& settings) {
  DriverContext ctx(os);
  ctx.batch = settings.typedLine.has_value();
  int status = Run(ctx, settings);
  // A listing the printer lost is a listing not written.
  if (ctx.options.prnDestination == kToPrinter && os.PrinterFailed()) status = kExitAborted;
  os.FlushConsole();
  return status;
}

}  // namespace trevanik
