// report.cpp - error lines, the symbol reference table and the end summary
#include "output/report.h"

#include <string_view>
#include <vector>

#include "output/hex_digits.h"

namespace trevanik {

namespace {

constexpr std::string_view kErrorLineStart = "* E r r o r   --------   :";
constexpr std::string_view kTableHeading =
    "     ********** S Y M B O L  R E F E R E N C E   T A B L E  **********";
constexpr std::string_view kTotalSymbols = "TOTAL SYMBOLS DEFINED = ";
constexpr std::string_view kErrorsFound = " ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n";

constexpr std::uint8_t kTableFirstPageRows = 54;  // the page under the table heading
constexpr int kEntriesPerRow = 3;
constexpr std::size_t kNameField = 18;  // name and the blanks after it, for names up to 17

// Two decimal digits, a leading 0 below 10.
void ListTwoDigits(ListingTarget& target, int value) {
  const int v = ((value % 100) + 100) % 100;
  target.Put(static_cast<char>('0' + v / 10));
  target.Put(static_cast<char>('0' + v % 10));
}

// "vvvv = NAME" and blanks: 25 characters; a longer name in full and one
// blank, the rest of the row moving right.
void ListSymbolEntry(ListingTarget& target, std::string_view name, std::uint16_t value) {
  char digits[4];
  WriteHexWord(digits, value);
  target.Text({digits, 4});
  target.Text(" = ");
  target.Text(name);
  if (name.size() >= kNameField) {
    target.Put(' ');
    return;
  }
  for (std::size_t n = name.size(); n < kNameField; ++n) target.Put(' ');
}

}  // namespace

void PrintErrorLine(ListingTarget& target, ListingState& listing, ErrorLetter letter) {
  if (listing.linesLeft == 0) NewPage(target, listing);
  target.Text(kErrorLineStart);
  target.Text(MessageOf(letter));
  target.NewLine();
  --listing.linesLeft;
}

void ShowFaultyLine(const FinishedLine& line, const LineBuffer& text, ListingState& listing, ListingTarget& console) {
  BuildListingPrefix(line, listing);
  if (listing.linesLeft == 0) NewPage(console, listing);  // the line stays with its error line
  console.Text({listing.prefix.data(), listing.prefix.size()});
  ListedTextRoom room;
  console.Text(ListedText(text, room));
  console.Put('\n');  // CR LF, whatever followed the CR in the file
  PrintErrorLine(console, listing, line.letter);
  console.NewLine();
}

void PrintSymbolTable(ListingTarget& target, ListingState& listing, const SymbolTable& symbols) {
  for (std::uint8_t n = listing.linesLeft; n > 0; --n) target.NewLine();  // fill the page
  NewPage(target, listing);
  target.Text(kTableHeading);
  target.NewLine();
  target.NewLine();
  listing.linesLeft = kTableFirstPageRows;

  const std::vector<const SymbolTable::Entry*> ordered = symbols.InOrder();
  auto entry = ordered.begin();
  const auto end = ordered.end();
  for (;;) {
    if (listing.linesLeft == 0) NewPage(target, listing);
    int placed = 0;
    for (; placed < kEntriesPerRow; ++placed) {
      while (entry != end && ((*entry)->data.flags == symbol_flag::kUnreferencedMark || (*entry)->data.withdrawn)) {
        ++entry;
      }
      if (entry == end) break;
      ListSymbolEntry(target, (*entry)->name, (*entry)->data.value);
      ++listing.symbolsListed;
      ++entry;
    }
    target.NewLine();
    if (placed < kEntriesPerRow) break;  // the end of the table ends this row
    --listing.linesLeft;
  }

  if (listing.linesLeft == 0) NewPage(target, listing);
  target.NewLine();
  target.Text(kTotalSymbols);
  PrintDecimal(target, listing.symbolsListed);
  target.NewLine();
  target.NewLine();
}

void PrintSummary(ListingTarget& target, std::uint32_t errorCount, const SystemClockValue& clock) {
  if (errorCount == 0) {
    target.Text("NO");
  } else {
    PrintDecimal(target, errorCount);
  }
  target.Text(kErrorsFound);
  target.Put('\n');

  ListTwoDigits(target, clock.date.month);  // MM-DD-YYYY
  target.Put('-');
  ListTwoDigits(target, clock.date.day);
  target.Put('-');
  ListTwoDigits(target, clock.date.year / 100);
  ListTwoDigits(target, clock.date.year);
  target.NewLine();

  ListTwoDigits(target, clock.time.hour);  // HH:MM:SS
  target.Put(':');
  ListTwoDigits(target, clock.time.minute);
  target.Put(':');
  ListTwoDigits(target, clock.time.second);
  target.NewLine();
}

void EndListing(ListingTarget& target, ListingState& listing, const SymbolTable& symbols, std::uint32_t errorCount,
                const SystemClockValue& clock) {
  PrintSymbolTable(target, listing, symbols);
  if (target.kind() != ListingTarget::Kind::kFile) return;
  PrintSummary(target, errorCount, clock);
  target.file().Finish();
}

}  // namespace trevanik
