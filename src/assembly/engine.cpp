// engine.cpp - the passes of one assembly, the line loop and the ways a run ends
#include <new>
#include <optional>
#include <string>
#include <string_view>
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
  kTerminatedByUser, // Control-C between lines, or a signal: the pass's output file goes
  kOutputFailure,    // its output file could not be created or written
  kReadFailure,      // a file could not be read
  kFileChanged,      // a file holds other than the run's first reading of it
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
    case instruction_class::kEquate: {
      const std::string_view word = kMnemonicTable[statement.mnemonic].name;
      if (word == "BIT") return SymbolKind::kBit;
      if (word == "DATA") return SymbolKind::kData;
      return data.registerEquate ? SymbolKind::kRegister : SymbolKind::kEquate;
    }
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
[[gnu::always_inline]] inline void KeepLine(AssemblyContext& ctx, const FinishedLine& line) {
  if (ctx.pass.passNumber == 1) {
    ++ctx.pass.linesRead;
    ctx.pass.bytesMade += line.bytes.size();
  } else if (ctx.pass.passNumber == 2) {
    ctx.results.Add(line);
    if (line.letter != ErrorLetter::kNone) [[unlikely]] ctx.results.AddFault(ErrorSpan(ctx), ctx.errors.detail);
  }
}

// Pass 3's output of a line: the listing, or the faulty line on the
// console, and the diagnostic.
void ListLineOutput(AssemblyContext& ctx, const FinishedLine& line, AssemblyResult& result,
                    AssemblyObserver* observer) {
  switch (ctx.pass.passNumber) {
    case 3:
      if (ctx.listingTarget) {
        ListLine(line, ctx.source.line, ctx.listing, *ctx.listingTarget);
        if (line.end && !ctx.listingTarget->Stopped()) {
          EndListing(*ctx.listingTarget, ctx.listing, ctx.symbols, ctx.errors.count, Clock(ctx));
        }
      } else if (ctx.errors.LineFaulty() && ctx.job.listing == ListingKind::kFaultyLines && !ctx.pass.silent) {
        ListingTarget console(ListingTarget::Kind::kConsole, ctx.os, ctx.listingFile);
        ShowFaultyLine(line, ctx.source.line, ctx.listing, console);
      }
      if (ctx.errors.LineFaulty()) Diagnose(ctx, result, observer);
      break;
    default: break;
  }
}

// The output of a line: pass 2 writes the HEX file, pass 3 the listing.
[[gnu::always_inline]] inline void WriteLineOutput(AssemblyContext& ctx, const FinishedLine& line,
                                                   AssemblyResult& result, AssemblyObserver* observer) {
  if (ctx.pass.passNumber == 2) {
    if (!ctx.pass.silent) HexLineStep(line, ctx.hex, ctx.hexFile);
  } else if (ctx.pass.passNumber == 3 && (ctx.listingTarget || ctx.errors.LineFaulty())) {
    ListLineOutput(ctx, line, result, observer);
  }
}

// The line in hand as pass 2 recorded it, with the error it recorded (the
// reader's own, when the line kept it, stands in the record).
[[gnu::always_inline]] inline FinishedLine RepeatLine(AssemblyContext& ctx) {
  const FinishedLine line = ctx.results.Next();
  ctx.errors.ForgetLine();
  if (line.letter != ErrorLetter::kNone) [[unlikely]] {
    const LineResults::Fault& fault = ctx.results.LastFault();
    RecordError(ctx.errors, line.letter, fault.span, fault.detail);
  }
  return line;
}

// Opens the source for a pass; one that has gone away cannot be read.
bool OpenSource(AssemblyContext& ctx) {
  FileHandle& source = ctx.source.main.handle;
  source = ctx.job.source;
  source.record = 0;
  source.host = -1;
  if (ctx.os.FileOpen(source)) return true;
  ctx.source.trouble.readFailure = ReadFailure{ctx.source.main.name, ctx.os.LastFileError()};
  return false;
}

// The files the run makes, which no include may be.
void NoteMadeFiles(AssemblyContext& ctx) {
  const AssemblyJob& job = ctx.job;
  ctx.source.madeFiles = job.notIncludable;
  if (job.hexFile) ctx.source.madeFiles.push_back(*job.hexFile);
  if (job.listing == ListingKind::kFile) ctx.source.madeFiles.push_back(job.listingFile);
  ctx.source.printsToFile = job.listing == ListingKind::kPrinter;
}

// The per-pass reset, and the pass's output file; false when that cannot
// be created. Each run of pass 2 makes the HEX file anew; the run before's
// goes.
bool StartPass(AssemblyContext& ctx) {
  ctx.symbols.StartPass();
  ctx.errors.StartPass();
  ctx.emission.StartPass();
  ctx.directives.StartPass();
  ctx.hex.StartPass();
  ctx.source.StartPass();
  ctx.listing.StartPass();
  ctx.listingTarget.reset();

  const AssemblyJob& job = ctx.job;
  if (ctx.pass.silent) return true;
  if (ctx.pass.passNumber == 2 && job.hexFile) {
    ctx.hexFile.Discard();
    if (!ctx.hexFile.Create(ctx.os, *job.hexFile)) return false;
  }
  if (ctx.pass.passNumber == 3) {
    switch (job.listing) {
      case ListingKind::kFile:
        if (!ctx.listingFile.Create(ctx.os, job.listingFile)) return false;
        ctx.listingTarget.emplace(ListingTarget::Kind::kFile, ctx.os, ctx.listingFile);
        break;
      case ListingKind::kConsole:
        ctx.listingTarget.emplace(ListingTarget::Kind::kConsole, ctx.os, ctx.listingFile);
        break;
      case ListingKind::kPrinter:
        ctx.listingTarget.emplace(ListingTarget::Kind::kPrinter, ctx.os, ctx.listingFile);
        break;
      case ListingKind::kNone:
      case ListingKind::kFaultyLines:
        break;
    }
  }
  return true;
}

// The output that failed, if one did.
bool OutputFailed(const AssemblyContext& ctx) { return ctx.hexFile.Failed() || ctx.listingFile.Failed(); }

// How the line just finished ends the pass, if it does: kPassGoesOn when
// not. A signal ends every pass; the keyboard is looked at in passes 2 and
// 3 when they are not silent.
inline constexpr std::uint8_t kPassGoesOn = 0xFF;
[[gnu::always_inline]] inline std::uint8_t PassEndAfter(AssemblyContext& ctx, const FinishedLine& line) {
  if (OutputFailed(ctx)) return static_cast<std::uint8_t>(PassEnd::kOutputFailure);
  if (ctx.source.trouble.readFailure) return static_cast<std::uint8_t>(PassEnd::kReadFailure);
  if (ctx.listingTarget && ctx.listingTarget->StoppedByUser()) return static_cast<std::uint8_t>(PassEnd::kStoppedByUser);
  if (ctx.source.trouble.signalled || ctx.os.SignalArrived() ||
      (ctx.pass.passNumber >= 2 && !ctx.pass.silent && ctx.os.KeyWaiting() && ctx.os.KeyRaw() == kControlC)) {
    return static_cast<std::uint8_t>(PassEnd::kTerminatedByUser);
  }
  if (!line.end && !ctx.source.AtEnd()) return kPassGoesOn;
  // The pass is over: every file it opened must hold what the run's first
  // opening of it read.
  FinishReadings(ctx.source, ctx.os);
  if (ctx.source.trouble.readFailure) return static_cast<std::uint8_t>(PassEnd::kReadFailure);
  if (ctx.source.trouble.signalled) return static_cast<std::uint8_t>(PassEnd::kTerminatedByUser);
  if (ctx.source.changed) return static_cast<std::uint8_t>(PassEnd::kFileChanged);
  return static_cast<std::uint8_t>(line.end ? PassEnd::kEndSeen : PassEnd::kSourceEnded);  // END on the last line too
}

PassEnd RunPass(AssemblyContext& ctx, std::uint8_t passNumber, AssemblyResult& result, AssemblyObserver* observer) {
  ctx.pass.passNumber = passNumber;
  ctx.pass.silent = ctx.pass.noEnd || (passNumber == 2 && !WritesHexFile(ctx));
  // The final pass notes the names each line refers to, when they are kept.
  ctx.pass.uses = passNumber == 3 && ctx.job.keepReferences ? &ctx.sites.lineUses : nullptr;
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
    // faulty lines only: it reads none after the last one (the end of the
    // pass reads the rest of the file, to hold it against the first reading).
    if (!repeating || ctx.listingTarget || lineObserver != nullptr || ctx.results.FaultyLineAhead()) {
      ReadLine(ctx.source, ctx.os, ctx.errors);
      if (ctx.source.trouble.Any()) {  // a failed read or a signal: the line is not assembled
        const PassEnd end = ctx.source.trouble.readFailure ? PassEnd::kReadFailure : PassEnd::kTerminatedByUser;
        if (observer != nullptr) observer->PassEnded(InfoOf(ctx), false, ctx.errors.count);
        return end;
      }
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

// Deletes a HEX file of the job's name: after a run whose HEX file could
// not stand, an old one may not either.
void DeleteHexFile(AssemblyContext& ctx) {
  if (!ctx.job.hexFile) return;
  FileHandle hex = *ctx.job.hexFile;
  ctx.os.FileDelete(hex);
}

// Acts on how a pass ended; answers whether the run goes on. A source that
// ran out before END ends the pass, and the later passes run silently, so
// that the lines read are assembled and reported all the same.
bool GoesOn(AssemblyContext& ctx, PassEnd end, AssemblyResult& result) {
  switch (end) {
    case PassEnd::kEndSeen:
      return true;
    case PassEnd::kSourceEnded:
      if (!ctx.pass.noEnd) {
        ctx.pass.noEnd = true;
        result.end = AssemblyEnd::kNoEnd;
        result.endPass = ctx.pass.passNumber;
      }
      return true;
    case PassEnd::kStoppedByUser:
    case PassEnd::kTerminatedByUser:
      // In pass 3 the HEX file of pass 2 takes its place, and so does the
      // listing as far as written when the key came while a line was.
      if (ctx.pass.passNumber == 3) {
        ctx.hexFile.Commit();
        if (end == PassEnd::kStoppedByUser) ctx.listingFile.Commit();
      }
      result.end = AssemblyEnd::kTerminatedByUser;
      break;
    case PassEnd::kOutputFailure: {
      const OutputFile& failed = ctx.hexFile.Failed() ? ctx.hexFile : ctx.listingFile;
      result.failedOutput = failed.Handle();
      result.failedOutputName = ctx.os.HostFileName(failed.Handle(), FilePlace::kOutput);
      result.end = AssemblyEnd::kOutputFailure;
      break;
    }
    case PassEnd::kReadFailure:
      result.readFailure = ctx.source.trouble.readFailure;
      result.end = AssemblyEnd::kReadFailure;
      break;
    case PassEnd::kFileChanged:
      result.changedFile = *ctx.source.changed;
      result.end = AssemblyEnd::kFileChanged;
      DeleteHexFile(ctx);
      break;
  }
  result.endPass = ctx.pass.passNumber;
  return false;
}

// The runs of pass 2, until one ends with the symbol state it began with,
// or no run changes a symbol that no run changed before. Answers whether
// the run goes on; `settled` tells whether the symbols settled.
bool RunPass2UntilSettled(AssemblyContext& ctx, AssemblyResult& result, AssemblyObserver* observer,
                          bool& settled) {
  settled = false;
  std::vector<SymbolData> start = ctx.symbols.State();
  std::vector<bool> changed;  // the symbols some run has changed
  for (int run = 1;; ++run) {
    ctx.pass.run = run;
    if (!OpenSource(ctx)) return GoesOn(ctx, PassEnd::kReadFailure, result);
    ctx.results.Start(ctx.pass.linesRead, ctx.pass.bytesMade);
    const PassEnd end = RunPass(ctx, 2, result, observer);
    ctx.results.Finish(ctx.source.includesAsked);
    CloseSource(ctx);
    if (!GoesOn(ctx, end, result)) return false;
    if (end == PassEnd::kSourceEnded) return true;  // nothing to settle
    std::vector<SymbolData> state = ctx.symbols.State();
    if (state == start) {
      settled = true;
      return true;
    }
    if (!MarkChanges(start, state, changed) && run >= kRunsBeforeOnlyNewChangesCount) return true;
    start = std::move(state);
  }
}

// Passes 1 to 3, and the outputs put in place when they ended well.
void RunPasses(AssemblyContext& ctx, AssemblyResult& result, AssemblyObserver* observer) {
  const AssemblyJob& job = ctx.job;
  ctx.source.main.handle = job.source;  // pass 1 reads it as the job hands it over
  ctx.source.main.name = ctx.os.HostFileName(job.source, FilePlace::kSource);
  ctx.source.main.fileId = ctx.source.FileIdOf(ctx.source.main.name);
  result.sourceName = ctx.source.main.name;
  NoteMadeFiles(ctx);
  if (job.source.host < 0 && !OpenSource(ctx)) {
    GoesOn(ctx, PassEnd::kReadFailure, result);
    return;
  }

  const PassEnd first = RunPass(ctx, 1, result, observer);
  CloseSource(ctx);
  if (!GoesOn(ctx, first, result)) return;

  bool settled = false;
  if (!RunPass2UntilSettled(ctx, result, observer, settled)) return;

  // Pass 3 lists the lines as the last run of pass 2 recorded them when
  // that run settled and read the source alone; it notes the references
  // itself, so it assembles every line when they are kept.
  ctx.pass.passNumber = 3;
  if (!OpenSource(ctx)) {
    GoesOn(ctx, PassEnd::kReadFailure, result);
    return;
  }
  ctx.pass.repeating = job.reusePass2 && !job.keepReferences && settled && !ctx.pass.noEnd &&
                       ctx.results.Repeatable();
  const PassEnd last = RunPass(ctx, 3, result, observer);
  CloseSource(ctx);
  if (!GoesOn(ctx, last, result)) return;
  if (ctx.pass.noEnd) return;

  // The printer's listing ends with the summary; then the outputs take the
  // places of the old ones, the HEX file last and only when nothing failed:
  // a run that fails leaves no new HEX file.
  if (job.listing == ListingKind::kPrinter) {
    ListingTarget printer(ListingTarget::Kind::kPrinter, ctx.os, ctx.listingFile);
    PrintSummary(printer, ctx.errors.count, Clock(ctx));
    result.printerFailed = ctx.os.PrinterFailed();
  }
  if (!ctx.listingFile.Commit() || (settled && !result.printerFailed && !ctx.hexFile.Commit())) {
    GoesOn(ctx, PassEnd::kOutputFailure, result);
    return;
  }
  if (!settled) {
    DeleteHexFile(ctx);
    result.end = AssemblyEnd::kUnsettled;
  }
}

}  // namespace

AssemblyResult Assemble(OsServices& os, const AssemblyJob& job, AssemblyObserver* observer) {
  AssemblyContext ctx(os, job);
  AssemblyResult result;
  try {
    ctx.symbols.SetHashSeed(os.HashSeed());
    ctx.symbols.Reset();
    RunPasses(ctx, result, observer);
  } catch (const std::bad_alloc&) {
    // What the run holds goes first, so that the caller's messages find room.
    ctx.results.Release();
    ctx.symbols.Reset(SymbolTable::Chip::kNone);
    result.end = AssemblyEnd::kOutOfMemory;
    result.endPass = ctx.pass.passNumber;
  }
  result.errorCount = ctx.errors.count;
  CloseSource(ctx);
  // What was not committed goes: no output of a failed run is left.
  ctx.hexFile.Discard();
  ctx.listingFile.Discard();
  result.clock = ctx.clock;
  result.files = ctx.source.files;
  if (job.keepSymbols && result.end != AssemblyEnd::kOutOfMemory) result.symbols = ReportSymbols(ctx);
  return result;
}

}  // namespace trevanik
