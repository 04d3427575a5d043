// engine.cpp - the passes of one assembly, the line loop and the ways a run ends
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assembly/assembly.h"
#include "assembly/assembly_context.h"
#include "assembly/line_steps.h"
#include "output/hex_writer.h"
#include "output/listing_writer.h"
#include "output/report.h"
#include "source/source_reader.h"
#include "statement/keyword_tables.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

// How a pass ended.
enum class PassEnd : std::uint8_t {
  kEndSeen,          // at its END line
  kSourceEnded,      // the source ran out first
  kStoppedByUser,    // Control-C while a listing line was written: the listing stays
  kTerminatedByUser, // Control-C between lines: the pass's output file goes
  kOutputFailure,    // its output file could not be created or written
};

void CloseSource(AssemblyContext& ctx) { CloseSources(ctx.source, ctx.os); }


// The date and time of every summary of the run, read once.
const SystemClockValue& Clock(AssemblyContext& ctx) {
  if (!ctx.clock) ctx.clock = ctx.os.SystemClock();
  return *ctx.clock;
}

PassInfo InfoOf(const AssemblyContext& ctx) {
  return PassInfo{ctx.pass.passNumber, ctx.pass.run, ctx.pass.silent, ctx.symbols};
}

// What a line's error is about when no step named anything narrower: the
// operand field when the statement has one, else the line; both without
// the comment and the blanks around them.
LineSpan StatementSpan(const LineBuffer& line, const Statement& statement) {
  std::size_t begin = statement.mnemonicEnd == 0 ? 0 : SkipBlanks(line, statement.mnemonicEnd);
  const bool operands = begin != 0 && line.chars[begin] != kCarriageReturn && line.chars[begin] != ';';
  if (!operands) begin = SkipBlanks(line, 0);
  QuoteTracker quotes;
  std::size_t end = begin;
  for (std::size_t p = begin; p < line.length; ++p) {
    const std::uint8_t c = line.chars[p];
    if (c == ';' && !quotes.Inside()) break;
    quotes.See(c);
    if (c != ' ') end = p + 1;
  }
  return {begin, end};
}

// What the line's error is about.
LineSpan ErrorSpan(const AssemblyContext& ctx) {
  return ctx.errors.span.Named() ? ctx.errors.span : StatementSpan(ctx.source.line, ctx.statement);
}

// The faulty line of the final pass, for the observer and the result.
void Diagnose(AssemblyContext& ctx, AssemblyResult& result, AssemblyObserver* observer) {
  const SourceFile& origin = ctx.source.LineFile();
  const LineBuffer& line = ctx.source.line;
  const LineSpan span = ErrorSpan(ctx);
  Diagnostic diagnostic{ctx.errors.letter,
                        origin.fileId,
                        origin.name,
                        origin.lineNumber,
                        WrittenColumn(line, span.begin),
                        WrittenColumn(line, span.end),
                        ctx.errors.detail};
  if (observer != nullptr) observer->Diagnosed(diagnostic);
  if (ctx.job.keepDiagnostics) result.diagnostics.push_back(std::move(diagnostic));
}

// Whether this pass writes the HEX file (without one the runs of pass 2
// are silent: nothing written, no key looked at).
bool WritesHexFile(const AssemblyContext& ctx) { return ctx.job.hexFile.has_value(); }

// Where the span of the line in hand stands in the line as written.
SourceSite SiteOf(const AssemblyContext& ctx, LineSpan span) {
  const LineBuffer& line = ctx.source.line;
  return {ctx.source.Origin(), WrittenColumn(line, span.begin), WrittenColumn(line, span.end)};
}

// What a definition of the statement in hand makes its name.
SymbolKind KindOf(const Statement& statement, const SymbolData& data) {
  switch (statement.instructionClass) {
    case instruction_class::kEquate:
      if (statement.baseOpcode == equate_kind::kBit) return SymbolKind::kBit;
      if (statement.baseOpcode == equate_kind::kData) return SymbolKind::kData;
      return data.registerEquate ? SymbolKind::kRegister : SymbolKind::kEquate;
    case instruction_class::kSet: return SymbolKind::kSet;
    default: return SymbolKind::kLabel;
  }
}

// Pass 1: where the name the line defines is defined first.
void NoteDefinition(AssemblyContext& ctx) {
  const Statement& statement = ctx.statement;
  if (statement.labelName.length == 0) return;
  const SymbolData* data = ctx.symbols.Find(statement.labelName);
  if (data == nullptr || data->predefined) return;
  const auto [entry, added] = ctx.sites.byEntry.try_emplace(data);
  if (!added) return;
  entry->second.kind = KindOf(statement, *data);
  entry->second.definition = SiteOf(ctx, statement.labelSpan);
}

// The final pass: where the line refers to names.
void NoteReferences(AssemblyContext& ctx) {
  for (const SymbolUse& use : ctx.sites.lineUses) {
    SymbolSites::Sites& sites = ctx.sites.byEntry[use.symbol];
    if (use.symbol->predefined) sites.kind = SymbolKind::kPredefined;
    sites.references.push_back(SiteOf(ctx, use.written));
  }
  ctx.sites.lineUses.clear();
}

// The table after the run, with the sites.
std::vector<SymbolReport> ReportSymbols(const AssemblyContext& ctx) {
  std::vector<SymbolReport> reports;
  for (const SymbolTable::Entry* entry : ctx.symbols.InOrder()) {
    SymbolReport report;
    report.name = entry->name;
    report.value = entry->data.value;
    report.multiple = (entry->data.flags & symbol_flag::kMultipleMark) != 0;
    report.kind = entry->data.predefined ? SymbolKind::kPredefined : SymbolKind::kLabel;
    report.referenced = entry->data.predefined && entry->data.flags != symbol_flag::kUnreferencedMark;
    if (const auto found = ctx.sites.byEntry.find(&entry->data); found != ctx.sites.byEntry.end()) {
      if (!entry->data.predefined) report.kind = found->second.kind;
      report.definition = found->second.definition;
      report.references = found->second.references;
      report.referenced = report.referenced || !report.references.empty();
    }
    reports.push_back(std::move(report));
  }
  return reports;
}

// Pass 1 counts the lines and their bytes (the room pass 2 keeps); every
// run of pass 2 records its lines for pass 3.
void KeepLine(AssemblyContext& ctx, const FinishedLine& line) {
  if (ctx.pass.passNumber == 1) {
    ++ctx.pass.linesRead;
    ctx.pass.bytesMade += line.bytes.size();
  } else if (ctx.pass.passNumber == 2) {
    if (line.letter == ErrorLetter::kNone) {
      ctx.results.Add(line);
    } else {
      ctx.results.Add(line, ErrorSpan(ctx), ctx.errors.detail);
    }
  }
}

void WriteLineOutput(AssemblyContext& ctx, const FinishedLine& line, AssemblyResult& result,
                     AssemblyObserver* observer) {
  switch (ctx.pass.passNumber) {
    case 2:
      if (!ctx.pass.silent) HexLineStep(line, ctx.hex, ctx.output);
      break;
    case 3:
      if (ctx.listingTarget) {
        ListLine(line, ctx.source.line, ctx.listing, *ctx.listingTarget);
        if (line.end && !ctx.listingTarget->Stopped()) {
          EndListing(*ctx.listingTarget, ctx.listing, ctx.symbols, ctx.errors.count, Clock(ctx));
        }
      } else if (ctx.errors.LineFaulty() && ctx.job.listing == ListingKind::kFaultyLines && !ctx.pass.silent) {
        ListingTarget console(ListingTarget::Kind::kConsole, ctx.os, ctx.output);
        ShowFaultyLine(line, ctx.source.line, ctx.listing, console);
      }
      if (ctx.errors.LineFaulty()) Diagnose(ctx, result, observer);
      break;
    default: break;
  }
}

// The line in hand as pass 2 recorded it, its error recorded as the
// statement would have (the reader has recorded its own already).
FinishedLine RepeatLine(AssemblyContext& ctx) {
  LineSpan span;
  std::string detail;
  const FinishedLine line = ctx.results.Next(span, detail);
  if (line.letter != ErrorLetter::kNone) {
    RecordError(ctx.errors, line.letter, span, detail);
    ctx.errors.span = span;  // also when the reader's letter came first, as in pass 2
    ctx.errors.detail = detail;
  }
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

// The per-pass reset, and the pass's output file; false when that cannot
// be created.
bool StartPass(AssemblyContext& ctx) {
  ctx.errors.StartPass();
  ctx.emission.StartPass();
  ctx.directives.StartPass();
  ctx.hex.StartPass();
  ctx.source.StartPass(ctx.pass.passNumber == 2);  // pass 3 checks the source against it
  ctx.listing.StartPass();
  ctx.output.StartPass();
  ctx.listingTarget.reset();

  const AssemblyJob& job = ctx.job;
  if (ctx.pass.silent) return true;
  if (ctx.pass.passNumber == 2 && job.hexFile && !ctx.output.Create(ctx.os, *job.hexFile)) return false;
  if (ctx.pass.passNumber == 3 && job.listing == ListingKind::kFile && !ctx.output.Create(ctx.os, job.listingFile)) {
    return false;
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
  return true;
}

// How the line just finished ends the pass, if it does: kNone when not.
inline constexpr std::uint8_t kPassGoesOn = 0xFF;
inline std::uint8_t PassEndAfter(AssemblyContext& ctx, const FinishedLine& line) {
  if (ctx.output.Failed()) return static_cast<std::uint8_t>(PassEnd::kOutputFailure);
  if (ctx.listingTarget && ctx.listingTarget->StoppedByUser()) return static_cast<std::uint8_t>(PassEnd::kStoppedByUser);
  if (ctx.pass.passNumber >= 2 && !ctx.pass.silent && ctx.os.KeyWaiting() && ctx.os.KeyRaw() == kControlC) {
    return static_cast<std::uint8_t>(PassEnd::kTerminatedByUser);
  }
  if (line.end) return static_cast<std::uint8_t>(PassEnd::kEndSeen);  // END on the last line too
  if (ctx.source.AtEnd()) return static_cast<std::uint8_t>(PassEnd::kSourceEnded);
  return kPassGoesOn;
}

PassEnd RunPass(AssemblyContext& ctx, std::uint8_t passNumber, AssemblyResult& result, AssemblyObserver* observer) {
  ctx.pass.passNumber = passNumber;
  ctx.pass.silent = ctx.pass.noEnd || (passNumber == 2 && !WritesHexFile(ctx));
  if (observer != nullptr) observer->PassStarting(InfoOf(ctx));
  if (!StartPass(ctx)) return PassEnd::kOutputFailure;
  ctx.source.main.handle.record = 0;
  // Repeating, the recorded lines end with the END line, where the pass
  // ends too.
  const bool repeating = passNumber == 3 && ctx.pass.repeating;
  if (repeating) ctx.results.Rewind();
  AssemblyObserver* const lineObserver = observer != nullptr && observer->SeesLines() ? observer : nullptr;
  for (;;) {
    StartLine(ctx);
    const std::uint16_t startAddress = ctx.emission.locationCounter;
    // Repeated with the listing off and no one observing, the pass shows
    // faulty lines only: it reads none after the last one.
    if (!repeating || ctx.listingTarget || lineObserver != nullptr || ctx.results.FaultyLineAhead()) {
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
      if (passNumber == 1 && ctx.job.keepSymbols) NoteDefinition(ctx);
      if (!ctx.sites.lineUses.empty()) NoteReferences(ctx);
    }
    if (lineObserver != nullptr) {
      const SourceFile& origin = ctx.source.LineFile();
      const LineBuffer& text = ctx.source.line;
      lineObserver->LineAssembled(AssembledLine{passNumber,
                                            ctx.source.Origin(),
                                            origin.name,
                                            origin.lineNumber,
                                            ctx.source.lineDepth == 0,
                                            {reinterpret_cast<const char*>(text.chars.data()), text.length},
                                            startAddress,
                                            line});
    }
    KeepLine(ctx, line);
    WriteLineOutput(ctx, line, result, observer);
    if (const std::uint8_t after = PassEndAfter(ctx, line); after != kPassGoesOn) {
      const auto end = static_cast<PassEnd>(after);
      if (observer != nullptr) observer->PassEnded(InfoOf(ctx), end == PassEnd::kEndSeen, ctx.errors.count);
      return end;
    }
  }
}

// Pass 2 runs again until it ends with the symbol state it started with, so
// that pass 3 assembles every line as the HEX file has it; at most this
// many runs in all.
constexpr int kMostPass2Runs = 16;

// Acts on how a pass ended; answers whether the run goes on. A source that
// ran out before END deletes the pass's output, and the later passes run
// silently, so that the lines read are assembled and reported all the same.
bool GoesOn(AssemblyContext& ctx, PassEnd end, AssemblyResult& result) {
  switch (end) {
    case PassEnd::kEndSeen:
      return true;
    case PassEnd::kSourceEnded:
      ctx.output.Delete();  // only a source that went away between passes has one
      if (!ctx.pass.noEnd) {
        ctx.pass.noEnd = true;
        result.end = AssemblyEnd::kNoEnd;
        result.endPass = ctx.pass.passNumber;
      }
      return true;
    case PassEnd::kStoppedByUser:
      result.end = AssemblyEnd::kTerminatedByUser;
      break;
    case PassEnd::kTerminatedByUser:
      ctx.output.Delete();
      result.end = AssemblyEnd::kTerminatedByUser;
      break;
    case PassEnd::kOutputFailure:
      result.failedOutput = ctx.output.Handle();
      result.failedOutputName = ctx.os.HostFileName(ctx.output.Handle(), FilePlace::kOutput);
      ctx.output.Delete();
      result.end = AssemblyEnd::kOutputFailure;
      break;
  }
  result.endPass = ctx.pass.passNumber;
  return false;
}

// The runs of pass 2, until one ends with the symbol state it began with
// (at most kMostPass2Runs). Answers whether the run goes on; `settled`
// tells whether the symbols settled.
bool RunPass2UntilSettled(AssemblyContext& ctx, AssemblyResult& result, AssemblyObserver* observer,
                          bool& settled) {
  settled = false;
  std::vector<SymbolData> start = ctx.symbols.State();
  for (int run = 1; run <= kMostPass2Runs; ++run) {
    ctx.pass.run = run;
    OpenSource(ctx);
    ctx.results.Start(ctx.pass.linesRead, ctx.pass.bytesMade);
    const PassEnd end = RunPass(ctx, 2, result, observer);
    ctx.results.Finish(ctx.source.main.taken, ctx.source.includesAsked);
    CloseSource(ctx);
    if (!GoesOn(ctx, end, result)) return false;
    if (end == PassEnd::kSourceEnded) return true;  // nothing to settle
    std::vector<SymbolData> state = ctx.symbols.State();
    if (state == start) {
      settled = true;
      return true;
    }
    start = std::move(state);
  }
  return true;
}

// Whether pass 3 may list the lines of pass 2 as recorded: pass 2 settled,
// read the source alone, and the source, opened again, holds the records
// pass 2 read. Reads them to see; the pass rewinds.
bool Pass2StandsForPass3(AssemblyContext& ctx, bool settled) {
  if (!settled || ctx.pass.noEnd || !ctx.results.Repeatable()) return false;
  const RecordDigest& taken = ctx.results.SourceTaken();
  return DigestOf(ctx.os, ctx.source.main.handle, taken.records) == taken;
}

// Passes 1 to 3; answers with how the last one ended it when the run ended early.
void RunPasses(AssemblyContext& ctx, AssemblyResult& result, AssemblyObserver* observer) {
  const AssemblyJob& job = ctx.job;
  ctx.source.main.handle = job.source;  // pass 1 reads it as the job hands it over
  if (job.source.host < 0) OpenSource(ctx);
  ctx.source.main.name = ctx.os.HostFileName(ctx.source.main.handle, FilePlace::kSource);
  ctx.source.main.fileId = ctx.source.FileIdOf(ctx.source.main.name);
  result.sourceName = ctx.source.main.name;

  const PassEnd first = RunPass(ctx, 1, result, observer);
  CloseSource(ctx);
  if (!GoesOn(ctx, first, result)) return;

  bool settled = false;
  if (!RunPass2UntilSettled(ctx, result, observer, settled)) return;

  ctx.pass.passNumber = 3;
  OpenSource(ctx);
  // Pass 3 notes the references itself, so it assembles every line then.
  ctx.pass.repeating = job.reusePass2 && !job.keepReferences && Pass2StandsForPass3(ctx, settled);
  const PassEnd last = RunPass(ctx, 3, result, observer);
  CloseSource(ctx);
  if (!GoesOn(ctx, last, result)) return;
  if (!settled && !ctx.pass.noEnd) {
    if (job.hexFile) {
      FileHandle hex = *job.hexFile;
      ctx.os.FileDelete(hex);  // a HEX file that differs from the listing may not stand
    }
    result.end = AssemblyEnd::kUnsettled;
  }
}

}  // namespace

AssemblyResult Assemble(OsServices& os, const AssemblyJob& job, AssemblyObserver* observer) {
  AssemblyContext ctx(os, job);
  AssemblyResult result;
  ctx.symbols.Reset();
  RunPasses(ctx, result, observer);
  result.errorCount = ctx.errors.count;
  CloseSource(ctx);
  ctx.output.CloseIfOpen();
  result.clock = ctx.clock;
  result.files = ctx.source.files;
  if (job.keepSymbols) result.symbols = ReportSymbols(ctx);
  return result;
}

}  // namespace trevanik
