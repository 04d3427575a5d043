// engine.cpp - the passes of one assembly, the line loop and the ways a run ends
#include <string>
#include <utility>
#include <vector>

#include "assembly/assembly.h"
#include "assembly/assembly_context.h"
#include "assembly/line_steps.h"
#include "core/run_end.h"
#include "output/hex_writer.h"
#include "output/listing_writer.h"
#include "output/report.h"
#include "source/source_reader.h"

namespace trevanik {

namespace {

// Ends the run early with `end`; thrown inside the engine only.
struct EarlyEnd {
  AssemblyEnd end;
};

void CloseSource(AssemblyContext& ctx) { CloseSources(ctx.source, ctx.os); }

void CreateOutput(AssemblyContext& ctx, const FileHandle& file) {
  if (!ctx.output.Create(ctx.os, file)) throw OutputFailure{};
}

// The date and time of every summary of the run, read once.
const SystemClockValue& Clock(AssemblyContext& ctx) {
  if (!ctx.clock) ctx.clock = ctx.os.SystemClock();
  return *ctx.clock;
}

PassInfo InfoOf(const AssemblyContext& ctx) {
  return PassInfo{ctx.pass.passNumber, ctx.pass.run, ctx.pass.silent, ctx.symbols};
}

// The faulty line of the final pass, for the observer and the result.
void Diagnose(AssemblyContext& ctx, AssemblyResult& result, AssemblyObserver* observer) {
  const SourceFile& origin = ctx.source.LineOrigin();
  Diagnostic diagnostic{ctx.errors.letter, origin.name, origin.lineNumber};
  if (observer != nullptr) observer->Diagnosed(diagnostic);
  if (ctx.job.keepDiagnostics) result.diagnostics.push_back(std::move(diagnostic));
}

// Whether this pass writes the HEX file (without one the runs of pass 2
// are silent: nothing written, no key looked at).
bool WritesHexFile(const AssemblyContext& ctx) { return ctx.job.hexFile.has_value(); }

// Pass 1 counts the lines and their bytes (the room pass 2 keeps); every
// run of pass 2 records its lines for pass 3.
void KeepLine(AssemblyContext& ctx, const FinishedLine& line) {
  if (ctx.pass.passNumber == 1) {
    ++ctx.pass.linesRead;
    ctx.pass.bytesMade += line.bytes.size();
  } else if (ctx.pass.passNumber == 2) {
    ctx.results.Add(line);
  }
}

void WriteLineOutput(AssemblyContext& ctx, const FinishedLine& line, AssemblyResult& result,
                     AssemblyObserver* observer) {
  switch (ctx.pass.passNumber) {
    case 2:
      if (WritesHexFile(ctx)) HexLineStep(line, ctx.hex, ctx.output);
      break;
    case 3:
      if (ctx.listingTarget) {
        ListLine(line, ctx.source.line, ctx.listing, *ctx.listingTarget);
        if (line.end) EndListing(*ctx.listingTarget, ctx.listing, ctx.symbols, ctx.errors.count, Clock(ctx));
      } else if (ctx.errors.LineFaulty() && ctx.job.listing == ListingKind::kFaultyLines) {
        ListingTarget console(ListingTarget::Kind::kConsole, ctx.os, ctx.output);
        ShowFaultyLine(line, ctx.source.line, ctx.listing, console);
      }
      if (ctx.errors.LineFaulty()) Diagnose(ctx, result, observer);
      break;
    default: break;
  }
}

// The line in hand as pass 2 recorded it, its letter recorded as the
// statement would have (the reader has recorded its own already).
FinishedLine RepeatLine(AssemblyContext& ctx) {
  const FinishedLine line = ctx.results.Next();
  if (line.letter != ErrorLetter::kNone) RecordError(ctx.errors, line.letter);
  return line;
}

// Opens the source for a pass (a source that has gone away reads as empty,
// and the pass then ends as a source without END).
void OpenSource(AssemblyContext& ctx) {
  FileHandle& source = ctx.source.main.handle;
  source = ctx.job.source;
  source.record = 0;
  source.host = -1;
  ctx.os.FileOpen(source);
}

void StartPass(AssemblyContext& ctx) {
  ctx.errors.StartPass();
  ctx.emission.StartPass();
  ctx.directives.StartPass();
  ctx.hex.StartPass();
  ctx.source.StartPass(ctx.pass.passNumber == 2);  // pass 3 checks the source against it
  ctx.listing.StartPass();
  ctx.output.StartPass();
  ctx.listingTarget.reset();

  const AssemblyJob& job = ctx.job;
  if (ctx.pass.passNumber == 2 && job.hexFile) {
    CreateOutput(ctx, *job.hexFile);
  } else if (ctx.pass.passNumber == 3 && job.listing == ListingKind::kFile) {
    CreateOutput(ctx, job.listingFile);
  }
  if (ctx.pass.passNumber == 3) {
    switch (job.listing) {
      case ListingKind::kFile: ctx.listingTarget.emplace(ListingTarget::Kind::kFile, ctx.os, ctx.output); break;
      case ListingKind::kConsole: ctx.listingTarget.emplace(ListingTarget::Kind::kConsole, ctx.os, ctx.output); break;
      case ListingKind::kPrinter: ctx.listingTarget.emplace(ListingTarget::Kind::kPrinter, ctx.os, ctx.output); break;
      case ListingKind::kNone:
      case ListingKind::kFaultyLines: break;
    }
  }
}

void RunPass(AssemblyContext& ctx, std::uint8_t passNumber, AssemblyResult& result, AssemblyObserver* observer) {
  ctx.pass.passNumber = passNumber;
  ctx.pass.silent = passNumber == 2 && !WritesHexFile(ctx);
  if (observer != nullptr) observer->PassStarting(InfoOf(ctx));
  StartPass(ctx);
  ctx.source.main.handle.record = 0;
  // Repeating, the recorded lines end with the END line, where the pass
  // ends too.
  const bool repeating = passNumber == 3 && ctx.pass.repeating;
  if (repeating) ctx.results.Rewind();
  for (;;) {
    StartLine(ctx);
    const std::uint16_t startAddress = ctx.emission.locationCounter;
    // Repeated with the listing off and no one observing, the pass shows
    // faulty lines only: it reads none after the last one.
    if (!repeating || ctx.listingTarget || observer != nullptr || ctx.results.FaultyLineAhead()) {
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
    if (observer != nullptr) {
      const SourceFile& origin = ctx.source.LineOrigin();
      const LineBuffer& text = ctx.source.line;
      observer->LineAssembled(AssembledLine{passNumber, origin.name, origin.lineNumber, ctx.source.lineDepth == 0,
                                            {reinterpret_cast<const char*>(text.chars.data()), text.length},
                                            startAddress, line});
    }
    KeepLine(ctx, line);
    WriteLineOutput(ctx, line, result, observer);
    if (passNumber >= 2 && !ctx.pass.silent && ctx.os.KeyWaiting() && ctx.os.KeyRaw() == kControlC) {
      throw UserTermination{true};
    }
    if (line.end) break;  // END on the last line too
    if (ctx.source.AtEnd()) {
      ctx.output.Delete();  // only a source that went away between passes has one
      if (observer != nullptr) observer->PassEnded(InfoOf(ctx), false, ctx.errors.count);
      throw EarlyEnd{AssemblyEnd::kNoEnd};
    }
  }
  if (observer != nullptr) observer->PassEnded(InfoOf(ctx), true, ctx.errors.count);
}

// Pass 2 runs again until it ends with the symbol state it started with, so
// that pass 3 assembles every line as the HEX file has it; at most this
// many runs in all.
constexpr int kMostPass2Runs = 16;

// The runs of pass 2; answers whether the symbol state settled.
bool RunPass2UntilSettled(AssemblyContext& ctx, AssemblyResult& result, AssemblyObserver* observer) {
  std::vector<SymbolData> start = ctx.symbols.State();
  for (int run = 1; run <= kMostPass2Runs; ++run) {
    ctx.pass.run = run;
    OpenSource(ctx);
    ctx.results.Start(ctx.pass.linesRead, ctx.pass.bytesMade);
    RunPass(ctx, 2, result, observer);
    ctx.results.Finish(ctx.source.main.taken, ctx.source.includesAsked);
    CloseSource(ctx);
    std::vector<SymbolData> end = ctx.symbols.State();
    if (end == start) return true;
    start = std::move(end);
  }
  return false;
}

// Whether pass 3 may list the lines of pass 2 as recorded: pass 2 settled,
// read the source alone, and the source, opened again, holds the records
// pass 2 read. Reads them to see; the pass rewinds.
bool Pass2StandsForPass3(AssemblyContext& ctx, bool settled) {
  if (!settled || !ctx.results.Repeatable()) return false;
  const RecordDigest& taken = ctx.results.SourceTaken();
  return DigestOf(ctx.os, ctx.source.main.handle, taken.records) == taken;
}

// The output file of the pass, named on the host while it still exists.
void NoteFailedOutput(AssemblyContext& ctx, AssemblyResult& result) {
  result.failedOutput = ctx.output.Handle();
  result.failedOutputName = ctx.os.HostFileName(ctx.output.Handle(), FilePlace::kOutput);
}

}  // namespace

AssemblyResult Assemble(OsServices& os, const AssemblyJob& job, AssemblyObserver* observer) {
  AssemblyContext ctx(os, job);
  AssemblyResult result;
  try {
    ctx.symbols.Reset();
    ctx.source.main.handle = job.source;  // pass 1 reads it as the job hands it over
    if (job.source.host < 0) OpenSource(ctx);
    ctx.source.main.name = os.HostFileName(ctx.source.main.handle, FilePlace::kSource);
    result.sourceName = ctx.source.main.name;

    RunPass(ctx, 1, result, observer);
    CloseSource(ctx);

    const bool settled = RunPass2UntilSettled(ctx, result, observer);

    ctx.pass.passNumber = 3;
    OpenSource(ctx);
    ctx.pass.repeating = job.reusePass2 && Pass2StandsForPass3(ctx, settled);
    RunPass(ctx, 3, result, observer);
    CloseSource(ctx);
    result.errorCount = ctx.errors.count;
    if (!settled) {
      if (job.hexFile) {
        FileHandle hex = *job.hexFile;
        os.FileDelete(hex);
      }
      result.end = AssemblyEnd::kUnsettled;
    }
  } catch (const EarlyEnd& early) {
    result.end = early.end;
  } catch (const UserTermination& termination) {
    if (termination.deleteOutput) ctx.output.Delete();
    result.end = AssemblyEnd::kTerminatedByUser;
  } catch (const OutputFailure&) {
    NoteFailedOutput(ctx, result);
    ctx.output.Delete();
    result.end = AssemblyEnd::kOutputFailure;
  }
  if (result.end != AssemblyEnd::kCompleted && result.end != AssemblyEnd::kUnsettled) {
    result.endPass = ctx.pass.passNumber;
    result.errorCount = ctx.errors.count;
  }
  CloseSource(ctx);
  ctx.output.CloseIfOpen();
  result.clock = ctx.clock;
  return result;
}

}  // namespace trevanik
