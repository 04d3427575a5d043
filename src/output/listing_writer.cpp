// listing_writer.cpp - the paged assembly listing of pass 3
#include "output/listing_writer.h"

#include <algorithm>
#include <string_view>
#include <tuple>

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

void WritePageHeader(ListingTarget& target, const ListingState& listing) {
  target.Text(kHeaderDots);
  target.Text(kHeaderTitle);
  target.Text(kHeaderGap);
  target.Text(kHeaderVersion);
  target.Text(kHeaderPageGap);
  target.Text(kHeaderPage);
  PrintDecimal(target, listing.pageNumber);
  target.NewLine();
  target.NewLine();
  target.NewLine();
}

// The key that a poll found waiting: Control-S waits for the next key,
// Control-C stops the listing where it is (the run then ends, the listing
// kept as far as written), any other key is thrown away.
void TakeListingKey(ListingTarget& target) {
  OsServices& os = target.os();
  const std::uint8_t key = os.KeyRaw();
  if (key == kControlS) {
    os.KeyRaw();  // any key resumes, Control-C too
  } else if (key == kControlC) {
    target.StopByUser();
  }
}

// The characters, each followed by a look at the keyboard. When the host
// says that none of the looks would find a key, a file or the console takes
// them all at once.
void ListPolled(ListingTarget& target, std::string_view text) {
  OsServices& os = target.os();
  if (target.Stopped()) return;
  if (target.kind() != ListingTarget::Kind::kPrinter && os.PassQuietPolls(static_cast<std::uint32_t>(text.size()))) {
    target.Text(text);
    return;
  }
  for (const char c : text) {
    target.Put(c);
    if (target.Stopped()) return;
    if (os.KeyWaiting()) TakeListingKey(target);
  }
}

// The prefix and the source text with its CR, polled; then LF. A CR that
// the file followed with something else still ends the listed line with
// CR LF, so that the listing keeps one line per source line.
void WriteSourceLine(ListingTarget& target, const ListingState& listing, const LineBuffer& text) {
  const std::string_view prefix{listing.prefix.data(), listing.prefix.size()};
  ListedTextRoom room;
  const std::string_view line = ListedText(text, room);
  // When no look at the keyboard could find a key, the whole line goes at
  // once: the looks pass as those of the two pieces would.
  if (target.kind() != ListingTarget::Kind::kPrinter &&
      target.os().PassQuietPolls(static_cast<std::uint32_t>(prefix.size() + line.size()))) {
    std::array<char, std::tuple_size_v<decltype(listing.prefix)> + kLineTextRoom + 2> whole;
    std::copy(prefix.begin(), prefix.end(), whole.begin());
    std::copy(line.begin(), line.end(), whole.begin() + static_cast<std::ptrdiff_t>(prefix.size()));
    whole[prefix.size() + line.size()] = '\n';
    target.Text({whole.data(), prefix.size() + line.size() + 1});
    return;
  }
  ListPolled(target, prefix);
  ListPolled(target, line);
  target.Put('\n');
}

// "  aaaa bbbbbbbb" and CR LF: the next up to four pending bytes.
void WriteContinuationLine(const FinishedLine& line, ListingState& listing, ListingTarget& target) {
  listing.continuationAddress = static_cast<std::uint16_t>(listing.continuationAddress + kPrefixBytes);

  std::array<char, 2 + 4 + 1 + 2 * kPrefixBytes + 1> text;  // and the CR
  text.fill(' ');
  WriteHexWord(&text[2], listing.continuationAddress);
  std::size_t length = 7;
  for (std::size_t n = 0; n < kPrefixBytes && listing.pendingBytes > 0; ++n) {
    WriteHexByte(&text[length], line.bytes[listing.nextPending++]);
    length += 2;
    --listing.pendingBytes;
  }

  if (listing.linesLeft == 0) NewPage(target, listing);
  text[length++] = '\r';
  ListPolled(target, {text.data(), length});
  target.Put('\n');
  --listing.linesLeft;
}

}  // namespace

void PrintDecimal(ListingTarget& target, std::uint32_t value) {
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
      target.Put(digit);
      written = true;
    }
  }
  target.Put(static_cast<char>('0' + value));
}

void BuildListingPrefix(const FinishedLine& line, ListingState& listing) {
  listing.prefix.fill(' ');
  listing.pendingBytes = 0;
  listing.nextPending = 0;
  listing.continuationAddress = line.address;
  if (line.noStatement) return;  // blank or comment line

  listing.prefix[0] = LetterOf(line.letter);
  WriteHexWord(&listing.prefix[2], line.address);
  const std::size_t shown = line.bytes.size() < kPrefixBytes ? line.bytes.size() : kPrefixBytes;
  for (std::size_t i = 0; i < shown; ++i) WriteHexByte(&listing.prefix[7 + 2 * i], line.bytes[i]);
  listing.pendingBytes = line.bytes.size() - shown;
  listing.nextPending = shown;
}

void NewPage(ListingTarget& target, ListingState& listing) {
  listing.linesLeft = kLinesPerPage;
  ++listing.pageNumber;
  for (int i = 0; i < kPageBreakLines; ++i) target.NewLine();
  WritePageHeader(target, listing);
}

void ListLine(const FinishedLine& line, const LineBuffer& text, ListingState& listing, ListingTarget& target) {
  if (!line.listed && line.letter == ErrorLetter::kNone) return;  // $NOLIST: faulty lines only
  BuildListingPrefix(line, listing);
  if (listing.linesLeft == kLinesPerPage) WritePageHeader(target, listing);  // first line of the pass
  if (listing.linesLeft == 0) NewPage(target, listing);
  WriteSourceLine(target, listing, text);
  --listing.linesLeft;

  if (line.letter != ErrorLetter::kNone) {
    PrintErrorLine(target, listing, line.letter);  // further bytes of a faulty line are not listed
  } else {
    while (listing.pendingBytes > 0) WriteContinuationLine(line, listing, target);
  }
}

}  // namespace trevanik
