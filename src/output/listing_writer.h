// listing_writer.h - the paged assembly listing of pass 3
#pragma once

#include <array>
#include <cstdint>

#include "core/line_record.h"
#include "os/os_services.h"
#include "output/listing_target.h"
#include "source/line_buffer.h"

namespace trevanik {

inline constexpr std::uint8_t kLinesPerPage = 57;

// The page and the line being listed; reset for every pass.
struct ListingState {
  std::array<char, 16> prefix{};      // error letter, address, up to four bytes
  std::size_t pendingBytes = 0;       // object bytes not yet listed
  std::size_t nextPending = 0;        // index in the line's bytes of the next one
  std::uint16_t continuationAddress = 0;
  std::uint8_t linesLeft = kLinesPerPage;
  std::uint32_t pageNumber = 1;
  std::uint32_t symbolsListed = 0;

  void StartPass() { *this = ListingState{}; }
};

// Counts that the listing prints (errors, symbols, pages) are not bounded
// by 16 bits, so the decimal writer takes 32.
void PrintDecimal(ListingTarget& target, std::uint32_t value);
// The 16 prefix characters of `line`, and its pending bytes.
void BuildListingPrefix(const FinishedLine& line, ListingState& listing);
void NewPage(ListingTarget& target, ListingState& listing);

// Pass 3, once per line: the line, its continuation lines and its error
// line, with a look at the keyboard after every character of the first two.
// Under $NOLIST only a faulty line is listed.
void ListLine(const FinishedLine& line, const LineBuffer& text, ListingState& listing, ListingTarget& target);

}  // namespace trevanik
