// listing_writer.h - the paged assembly listing of pass 3
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trevanik {

struct RunContext;

inline constexpr std::uint8_t kLinesPerPage = 57;

struct ListingState {
  std::array<char, 16> prefix{};  // error letter, address, up to four bytes
  std::uint16_t pendingBytes = 0;        // object bytes not yet listed
  std::uint16_t nextPending = 0;         // index in LineCode of the next one
  std::uint16_t continuationAddress = 0;
  std::uint8_t linesLeft = kLinesPerPage;
  std::uint32_t pageNumber = 1;
  std::uint32_t symbolsListed = 0;
  std::uint8_t destination = 0;  // PRN destination: a drive, 'X', 'Y' or 'Z'
};

void ListChar(RunContext& ctx, char c);
void ListText(RunContext& ctx, std::string_view text);
void ListNewLine(RunContext& ctx);
// Counts that the listing prints (errors, symbols, pages) are not bounded
// by 16 bits, so the decimal writer takes 32.
void PrintDecimal(RunContext& ctx, std::uint32_t value);
void BuildListingPrefix(RunContext& ctx);
void NewPage(RunContext& ctx);
void PollListingKeys(RunContext& ctx);
// The key that PollListingKeys found waiting: Control-S waits for the next
// key, Control-C ends the program, any other key is thrown away.
void TakeListingKey(RunContext& ctx);

// Pass 3, once per line, for the destinations X, Y and a drive: the line,
// its continuation lines and its error line; after the END line the end of
// the listing (symbol table; for a file the summary, padding and close).
void ListLine(RunContext& ctx);

}  // namespace trevanik
