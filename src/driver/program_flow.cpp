// program_flow.cpp - the dialogue, the three passes, the line loop and the ways out
#include "driver/program_flow.h"

#include <algorithm>
#include <string>

#include "codegen/directives.h"
#include "codegen/emission.h"
#include "driver/dialogue.h"
#include "driver/run_context.h"
#include "output/hex_writer.h"
#include "output/listing_writer.h"
#include "output/report.h"
#include "source/source_reader.h"
#include "statement/keyword_tables.h"
#include "statement/operands.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

bool IsDrive(std::uint8_t destination) { return destination < 16; }

// NAME.TYPE of a handle as the messages show it.
std::string DisplayName(const FileHandle& file) {
  std::string name(file.name.data(), file.name.size());
  name.erase(name.find_last_not_of(' ') + 1);
  return name + '.' + std::string(file.type.data(), file.type.size());
}

void CloseSource(RunContext& ctx) {
  if (ctx.driver.sourceFile.host >= 0) ctx.os.FileClose(ctx.driver.sourceFile);
}

void CreateOutput(RunContext& ctx, std::string_view type, std::uint8_t drive) {
  MakeOutputName(ctx, type, drive);
  if (!ctx.os.FileCreate(ctx.driver.outputFile)) AbortOnOutputFailure(ctx);
  ctx.driver.outputCreated = true;
  ctx.driver.outputOpen = true;
}

void DeletePassOutput(RunContext& ctx) {
  if (!ctx.driver.outputCreated) return;
  ctx.os.FileDelete(ctx.driver.outputFile);
  ctx.driver.outputOpen = false;
  ctx.driver.outputCreated = false;
}

void ReportDiagnostic(RunContext& ctx) {
  std::string text = ctx.driver.sourceHostName;
  text += ':';
  text += std::to_string(ctx.source.lineNumber);
  text += ": ";
  text += ctx.emission.errorLetter;
  text += ' ';
  text += ErrorMessage(ctx.emission.errorLetter);
  text += '\n';
  ctx.os.DiagnosticText(text);
}

void WriteLineOutput(RunContext& ctx) {
  switch (ctx.driver.passNumber) {
    case 2: HexLineStep(ctx); break;
    case 3:
      if (ctx.driver.options.prnDestination != kNoFile) {
        ListLine(ctx);
      } else if (ctx.emission.errorLetter != kNoError) {
        ShowFaultyLine(ctx);
      }
      if (ctx.driver.batch && ctx.emission.errorLetter != kNoError) ReportDiagnostic(ctx);
      break;
    default: break;
  }
}

// Opens the source again for pass 2 or 3 (a source that has gone away
// reads as empty, and the pass then ends as a source without END).
void ReopenSource(RunContext& ctx) {
  ctx.driver.sourceFile.drive = ctx.driver.options.sourceDrive;
  ctx.driver.sourceFile.record = 0;
  ctx.os.FileOpen(ctx.driver.sourceFile);
}

// A pass message, shown at once so that a long run shows its progress.
void ShowProgress(RunContext& ctx, std::string_view text) {
  ctx.os.ConsoleText(text);
  ctx.os.FlushConsole();
}

}  // namespace

void EndProgram(RunContext&, int status) { throw ProgramEnd{status}; }

void AbortOnOutputFailure(RunContext& ctx) {
  ctx.os.ConsoleText("\r\nCANNOT WRITE " + DisplayName(ctx.driver.outputFile) + " - Assembly aborted\r\n");
  // only a file this pass created is ours to delete; one that could not be
  // created (a protected file, say) stays as it was
  if (ctx.driver.outputCreated) ctx.os.FileDelete(ctx.driver.outputFile);
  ctx.driver.outputOpen = false;
  ctx.driver.outputCreated = false;
  EndProgram(ctx, kExitAborted);
}

void TerminateByUser(RunContext& ctx, bool deleteOutput) {
  if (deleteOutput) DeletePassOutput(ctx);
  ctx.os.ConsoleText("\r\nASSEMBLY TERMINATED BY USER ");
  EndProgram(ctx, kExitAborted);
}

void StartPass(RunContext& ctx) {
  ctx.driver.endMark = kPassGoesOn;
  ctx.driver.outputOpen = false;
  ctx.driver.outputCreated = false;
  ctx.statement.lineFlags = 0;
  ctx.emission.locationCounter = 0;
  ctx.emission.errorCount = 0;
  ctx.hex = HexRecord{};
  ctx.output = OutputRecord{};
  RewindSource(ctx);
  ctx.listing = ListingState{};
  ctx.listing.destination = ctx.driver.options.prnDestination;

  const AssemblyOptions& options = ctx.driver.options;
  if (ctx.driver.passNumber == 2 && options.hexDestination != kNoFile) {
    CreateOutput(ctx, "HEX", options.hexDestination);
  } else if (ctx.driver.passNumber == 3 && IsDrive(options.prnDestination)) {
    CreateOutput(ctx, "PRN", options.prnDestination);
  }
}

void StartLine(RunContext& ctx) {
  LineCode& code = ctx.emission.lineCode;  // cells beyond the last line's count are 0 already
  std::fill_n(code.bytes.begin(), code.count, 0);
  code.count = 0;
  ctx.listing.prefix.fill(' ');
  Statement& st = ctx.statement;
  const std::uint8_t ifSkip = st.lineFlags & line_flag::kIfSkip;
  st = Statement{};
  st.lineFlags = ifSkip;
  ctx.emission.lineAddress = ctx.emission.locationCounter;
  ctx.directives.recordBreak = false;
}

void ProcessStatement(RunContext& ctx) {
  if (ReadLabelField(ctx) && ReadMnemonicField(ctx)) {
    switch (ctx.statement.instructionClass) {
      case instruction_class::kDw:
        ReadDwItems(ctx);
        DispatchStatement(ctx);
        break;
      case instruction_class::kDb:
        ReadDbItems(ctx);
        DispatchStatement(ctx);
        break;
      default:
        if (ctx.statement.instructionClass == instruction_class::kCjne) PreScanCjne(ctx);
        if (ctx.statement.instructionClass == instruction_class::kMovc) PreScanMovc(ctx);
        if (ctx.statement.instructionClass == instruction_class::kJmp) PreScanJmp(ctx);
        if (ParseOperands(ctx)) DispatchStatement(ctx);
        break;
    }
  }
  RestoreCut(ctx);  // the listing shows the line as it was read
}

void RunPass(RunContext& ctx, std::uint8_t passNumber) {
  ctx.driver.passNumber = passNumber;
  StartPass(ctx);
  ctx.driver.sourceFile.record = 0;
  for (;;) {
    StartLine(ctx);
    ReadLine(ctx);
    ProcessStatement(ctx);
    WriteLineOutput(ctx);
    if (passNumber >= 2 && ctx.os.KeyWaiting() && ctx.os.KeyRaw() == kControlC) {
      TerminateByUser(ctx, true);
    }
    if (ctx.driver.endMark == kLastLineRead) {
      DeletePassOutput(ctx);  // only a source that went away between passes has one
      ctx.os.ConsoleText("\r\nNo END operator found - Assembly aborted\r\n");
      EndProgram(ctx, kExitAborted);
    }
    if (ctx.driver.endMark == kEndProcessed) return;
  }
}

int RunAssembler(OsServices& os, const RunSettings& settings) {
  RunContext ctx(os);
  ctx.driver.batch = settings.typedLine.has_value();
  int status = kExitAborted;
  try {
    ctx.symbols.Reset();
    ctx.directives.recordBreak = false;
    FileDialogue(ctx, settings);
    ShowAssembling(ctx);

    ShowProgress(ctx, "\r\nPASS # 1 - PRODUCING SYMBOL TABLE\r\n");
    RunPass(ctx, 1);
    CloseSource(ctx);

    ctx.driver.passNumber = 2;
    if (ctx.driver.options.hexDestination != kNoFile) {
      ReopenSource(ctx);
      ShowProgress(ctx, "PASS # 2 - PRODUCING [HEX] FILE\r\n");
      RunPass(ctx, 2);
      CloseSource(ctx);
    }

    ctx.driver.passNumber = 3;
    ReopenSource(ctx);
    ShowProgress(ctx, "PASS # 3 - PRODUCING [PRN] FILE\r\n\n");
    RunPass(ctx, 3);
    CloseSource(ctx);

    if (ctx.driver.options.prnDestination == kToPrinter) {
      ctx.listing.destination = kToPrinter;
      PrintSummary(ctx);
    }
    ctx.listing.destination = kToConsole;
    PrintSummary(ctx);
    status = ctx.emission.errorCount == 0 ? kExitClean : kExitFaulty;
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  CloseSource(ctx);
  if (ctx.driver.outputOpen) ctx.os.FileClose(ctx.driver.outputFile);
  os.FlushConsole();
  return status;
}

}  // namespace trevanik
