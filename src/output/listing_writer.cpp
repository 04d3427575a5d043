// listing_writer.cpp - the paged assembly listing of pass 3
#include "output/listing_writer.h"

#include "driver/run_context.h"
#include "output/hex_digits.h"
#include "output/report.h"

namespace trevanik {

namespace {

constexpr std::size_t kPrefixBytes = 4;  // object bytes shown on one listing line
constexpr int kPageBreakLines = 6;       // blank lines that end a sheet

// Page header fields, in order; the page number and three line ends follow.
constexpr std::string_view kHeaderDots = ".........";
constexpr std::string_view kHeaderTitle = "TREVANIK                    ";  // 28 characters
constexpr std::string_view kHeaderGap = "  ";
constexpr std::string_view kHeaderVersion = "VER 3.8";
constexpr std::string_view kHeaderPageGap = "                ";  // 16 blanks
constexpr std::string_view kHeaderPage = "PAGE ";
static_assert(kHeaderTitle.size() == 28 && kHeaderPageGap.size() == 16);

void WriteHexByte(char* at, std::uint8_t byte) {
  at[0] = HighDigit(byte);
  at[1] = LowDigit(byte);
}

void WriteHexWord(char* at, std::uint16_t word) {
  WriteHexByte(at, static_cast<std::uint8_t>(word >> 8));
  WriteHexByte(at + 2, static_cast<std::uint8_t>(word & 0xFF));
}

void WritePageHeader(RunContext& ctx) {
  ListText(ctx, kHeaderDots);
  ListText(ctx, kHeaderTitle);
  ListText(ctx, kHeaderGap);
  ListText(ctx, kHeaderVersion);
  ListText(ctx, kHeaderPageGap);
  ListText(ctx, kHeaderPage);
  PrintDecimal(ctx, ctx.listing.pageNumber);
  ListNewLine(ctx);
  ListNewLine(ctx);
  ListNewLine(ctx);
}

// ListChar of each character, each followed by a look at the keyboard. A
// listing file, the common case, takes the characters straight into the
// output record; when the host says that none of the looks would find a
// key, a file or the console takes them all at once.
template <typename Char>
void ListPolled(RunContext& ctx, const Char* text, std::size_t length) {
  const bool toFile = ctx.listing.destination < 16;
  const bool toConsole = ctx.listing.destination == kToConsole;
  if ((toFile || toConsole) && ctx.os.PassQuietPolls(static_cast<std::uint32_t>(length))) {
    const std::string_view all(reinterpret_cast<const char*>(text), length);
    if (toFile) {
      AppendOutputText(ctx, all);
    } else {
      ctx.os.ConsoleText(all);
    }
    return;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(text[i]);
    if (toFile) {
      AppendOutput(ctx, c);
    } else {
      ListChar(ctx, c);
    }
    if (ctx.os.KeyWaiting()) TakeListingKey(ctx);  // PollListingKeys, kept inline here
  }
}

// The prefix and the source text with its CR, polled; then LF. A CR that
// the file followed with something else still ends the listed line with
// CR LF, so that the listing keeps one line per source line.
void WriteSourceLine(RunContext& ctx) {
  ListPolled(ctx, ctx.listing.prefix.data(), ctx.listing.prefix.size());
  const LineBuffer& line = ctx.source.line;
  ListPolled(ctx, line.chars.data(), line.length + 1);
  ListChar(ctx, '\n');
}

// "  aaaa bbbbbbbb" and CR LF: the next up to four pending bytes.
void WriteContinuationLine(RunContext& ctx) {
  ListingState& listing = ctx.listing;
  const LineCode& code = ctx.emission.lineCode;
  listing.continuationAddress = static_cast<std::uint16_t>(listing.continuationAddress + kPrefixBytes);

  std::array<char, 2 + 4 + 1 + 2 * kPrefixBytes + 1> text;  // and the CR
  text.fill(' ');
  WriteHexWord(&text[2], listing.continuationAddress);
  std::size_t length = 7;
  for (std::size_t n = 0; n < kPrefixBytes && listing.pendingBytes > 0; ++n) {
    WriteHexByte(&text[length], code.bytes[listing.nextPending++]);
    length += 2;
    --listing.pendingBytes;
  }

  if (listing.linesLeft == 0) NewPage(ctx);
  text[length++] = '\r';
  ListPolled(ctx, text.data(), length);
  ListChar(ctx, '\n');
  --listing.linesLeft;
}

// After the END line: the symbol table; a file also gets the summary, its
// padded last record, and is closed.
void EndListing(RunContext& ctx) {
  PrintSymbolTable(ctx);
  if (ctx.listing.destination == kToConsole || ctx.listing.destination == kToPrinter) return;
  PrintSummary(ctx);
  FinishOutput(ctx);
  ctx.driver.outputOpen = false;
  if (!ctx.os.FileClose(ctx.driver.outputFile)) AbortOnOutputFailure(ctx);
}

}  // namespace

void ListChar(RunContext& ctx, char c) {
  const std::uint8_t destination = ctx.listing.destination;
  if (destination == kToConsole) {
    ctx.os.ConsoleOut(c);
  } else if (destination == kToPrinter) {
    ctx.os.PrinterOut(c);
  } else if (destination != kNoFile) {
    AppendOutput(ctx, c);  // a drive
  }
}

void ListText(RunContext& ctx, std::string_view text) {
  for (char c : text) ListChar(ctx, c);
}

void ListNewLine(RunContext& ctx) {
  ListChar(ctx, '\r');
  ListChar(ctx, '\n');
}

void PrintDecimal(RunContext& ctx, std::uint32_t value) {
  static constexpr std::uint32_t kDivisors[] = {1000000000, 100000000, 10000000, 1000000,
                                                100000,     10000,     1000,     100, 10};
  bool written = false;
  for (std::uint32_t divisor : kDivisors) {
    char digit = '0';
    while (value >= divisor) {
      value -= divisor;
      ++digit;
    }
    if (digit != '0' || written) {
      ListChar(ctx, digit);
      written = true;
    }
  }
  ListChar(ctx, static_cast<char>('0' + value));
}

void BuildListingPrefix(RunContext& ctx) {
  ListingState& listing = ctx.listing;
  const LineCode& code = ctx.emission.lineCode;
  listing.prefix.fill(' ');
  listing.pendingBytes = 0;
  listing.nextPending = 0;
  listing.continuationAddress = ctx.emission.lineAddress;
  if (ctx.statement.Flag(line_flag::kNoStatement)) return;  // blank or comment line

  listing.prefix[0] = ctx.emission.errorLetter;
  WriteHexWord(&listing.prefix[2], ctx.emission.lineAddress);
  const std::size_t shown = code.count < kPrefixBytes ? code.count : kPrefixBytes;
  for (std::size_t i = 0; i < shown; ++i) WriteHexByte(&listing.prefix[7 + 2 * i], code.bytes[i]);
  listing.pendingBytes = static_cast<std::uint16_t>(code.count - shown);
  listing.nextPending = static_cast<std::uint16_t>(shown);
}

void NewPage(RunContext& ctx) {
  ctx.listing.linesLeft = kLinesPerPage;
  ++ctx.listing.pageNumber;
  for (int i = 0; i < kPageBreakLines; ++i) ListNewLine(ctx);
  WritePageHeader(ctx);
}

void PollListingKeys(RunContext& ctx) {
  if (ctx.os.KeyWaiting()) TakeListingKey(ctx);
}

void TakeListingKey(RunContext& ctx) {
  const std::uint8_t key = ctx.os.KeyRaw();
  if (key == kControlS) {
    ctx.os.KeyRaw();  // any key resumes, Control-C too
  } else if (key == kControlC) {
    TerminateByUser(ctx, false);  // the listing stays as far as written
  }
}

void ListLine(RunContext& ctx) {
  ListingState& listing = ctx.listing;
  BuildListingPrefix(ctx);
  if (listing.linesLeft == kLinesPerPage) WritePageHeader(ctx);  // first line of the pass
  if (listing.linesLeft == 0) NewPage(ctx);
  WriteSourceLine(ctx);
  --listing.linesLeft;

  if (ctx.emission.errorLetter != kNoError) {
    PrintErrorLine(ctx);  // further bytes of a faulty line are not listed
  } else {
    while (listing.pendingBytes > 0) WriteContinuationLine(ctx);
  }
  if (ctx.driver.endMark == kEndProcessed) EndListing(ctx);
}

}  // namespace trevanik
