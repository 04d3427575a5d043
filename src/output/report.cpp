// report.cpp - error lines, the symbol reference table and the end summary
#include "output/report.h"

#include <vector>

#include "driver/run_context.h"
#include "output/hex_digits.h"
#include "output/listing_writer.h"

namespace trevanik {

namespace {

struct ErrorMessageEntry {
  char letter;
  std::string_view message;
};

// Every letter that RecordError is given, with the text of its error line.
constexpr ErrorMessageEntry kErrorMessages[] = {
    {'A', "Arithmetic overflow"},
    {'B', "Inbalance of brackets"},
    {'I', "Illegal character in text"},
    {'M', "Multiple definition of symbol"},
    {'O', "Arithmetic stack overflow"},
    {'P', "Phase error between passes"},
    {'S', "Syntax error"},
    {'U', "Undefined symbol referenced"},
    {'V', "Value is out of range"},
    {'Z', "Division by zero attempted"},
    {'W', "Reserved word used as symbol"},
    {'R', "Target not within range"},
    {'L', "Line too long"},
};

constexpr std::string_view kErrorLineStart = "* E r r o r   --------   :";
constexpr std::string_view kTableHeading =
    "     ********** S Y M B O L  R E F E R E N C E   T A B L E  **********";
constexpr std::string_view kTotalSymbols = "TOTAL SYMBOLS DEFINED = ";
constexpr std::string_view kErrorsFound = " ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n";

constexpr std::uint8_t kTableFirstPageRows = 54;  // the page under the table heading
constexpr int kEntriesPerRow = 3;
constexpr std::size_t kNameField = 18;  // name and the blanks after it

void ListHexWord(RunContext& ctx, std::uint16_t word) {
  const auto high = static_cast<std::uint8_t>(word >> 8);
  const auto low = static_cast<std::uint8_t>(word & 0xFF);
  ListChar(ctx, HighDigit(high));
  ListChar(ctx, LowDigit(high));
  ListChar(ctx, HighDigit(low));
  ListChar(ctx, LowDigit(low));
}

// Two decimal digits, a leading 0 below 10.
void ListTwoDigits(RunContext& ctx, int value) {
  const int v = ((value % 100) + 100) % 100;
  ListChar(ctx, static_cast<char>('0' + v / 10));
  ListChar(ctx, static_cast<char>('0' + v % 10));
}

// "vvvv = NAME" and blanks: 25 characters.
void ListSymbolEntry(RunContext& ctx, std::string_view name, std::uint16_t value) {
  ListHexWord(ctx, value);
  ListText(ctx, " = ");
  ListText(ctx, name);
  for (std::size_t n = name.size(); n < kNameField; ++n) ListChar(ctx, ' ');
}

}  // namespace

std::string_view ErrorMessage(char letter) {
  for (const ErrorMessageEntry& entry : kErrorMessages) {
    if (entry.letter == letter) return entry.message;
  }
  return {};
}

void PrintErrorLine(RunContext& ctx) {
  if (ctx.listing.linesLeft == 0) NewPage(ctx);
  ListText(ctx, kErrorLineStart);
  ListText(ctx, ErrorMessage(ctx.emission.errorLetter));
  ListNewLine(ctx);
  --ctx.listing.linesLeft;
}

void ShowFaultyLine(RunContext& ctx) {
  BuildListingPrefix(ctx);
  const std::uint8_t destination = ctx.listing.destination;
  ctx.listing.destination = kToConsole;
  if (ctx.listing.linesLeft == 0) NewPage(ctx);  // the line stays with its error line
  for (char c : ctx.listing.prefix) ctx.os.ConsoleOut(c);
  const LineBuffer& line = ctx.source.line;
  for (std::size_t i = 0; i <= line.length; ++i) ctx.os.ConsoleOut(static_cast<char>(line.chars[i]));
  ctx.os.ConsoleOut('\n');  // CR LF, whatever followed the CR in the file
  PrintErrorLine(ctx);
  ListNewLine(ctx);
  ctx.listing.destination = destination;
}

void PrintSymbolTable(RunContext& ctx) {
  ListingState& listing = ctx.listing;
  for (std::uint8_t n = listing.linesLeft; n > 0; --n) ListNewLine(ctx);  // fill the page
  NewPage(ctx);
  ListText(ctx, kTableHeading);
  ListNewLine(ctx);
  ListNewLine(ctx);
  listing.linesLeft = kTableFirstPageRows;

  const std::vector<const SymbolTable::Entry*> ordered = ctx.symbols.InOrder();
  auto entry = ordered.begin();
  const auto end = ordered.end();
  for (;;) {
    if (listing.linesLeft == 0) NewPage(ctx);
    int placed = 0;
    for (; placed < kEntriesPerRow; ++placed) {
      while (entry != end && (*entry)->second.flags == symbol_flag::kUnreferencedMark) ++entry;
      if (entry == end) break;
      ListSymbolEntry(ctx, (*entry)->first.View(), (*entry)->second.value);
      ++listing.symbolsListed;
      ++entry;
    }
    ListNewLine(ctx);
    if (placed < kEntriesPerRow) break;  // the end of the table ends this row
    --listing.linesLeft;
  }

  if (listing.linesLeft == 0) NewPage(ctx);
  ListNewLine(ctx);
  ListText(ctx, kTotalSymbols);
  PrintDecimal(ctx, listing.symbolsListed);
  ListNewLine(ctx);
  ListNewLine(ctx);
}

void PrintSummary(RunContext& ctx) {
  if (ctx.listing.destination == kNoFile) ctx.listing.destination = kToConsole;
  if (ctx.emission.errorCount == 0) {
    ListText(ctx, "NO");
  } else {
    PrintDecimal(ctx, ctx.emission.errorCount);
  }
  ListText(ctx, kErrorsFound);
  ListChar(ctx, '\n');

  const SystemDateValue date = ctx.os.SystemDate();  // MM-DD-YYYY
  ListTwoDigits(ctx, date.month);
  ListChar(ctx, '-');
  ListTwoDigits(ctx, date.day);
  ListChar(ctx, '-');
  ListTwoDigits(ctx, date.year / 100);
  ListTwoDigits(ctx, date.year);
  ListNewLine(ctx);

  const SystemTimeValue time = ctx.os.SystemTime();  // HH:MM:SS
  ListTwoDigits(ctx, time.hour);
  ListChar(ctx, ':');
  ListTwoDigits(ctx, time.minute);
  ListChar(ctx, ':');
  ListTwoDigits(ctx, time.second);
  ListNewLine(ctx);
}

}  // namespace trevanik
