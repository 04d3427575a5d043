// report.h - error lines, the symbol reference table and the end summary
#pragma once

#include <cstdint>

#include "core/error_letter.h"
#include "core/line_record.h"
#include "os/os_services.h"
#include "output/listing_target.h"
#include "output/listing_writer.h"
#include "source/line_buffer.h"
#include "symbols/symbol_table.h"

namespace trevanik {

// "* E r r o r   --------   :" and the message of `letter`; a counted line.
void PrintErrorLine(ListingTarget& target, ListingState& listing, ErrorLetter letter);
// Listing off: the faulty line and its error line on the console, and a
// blank line (the error lines still count towards the page).
void ShowFaultyLine(const FinishedLine& line, const LineBuffer& text, ListingState& listing, ListingTarget& console);
// On a new page: the predefined names the program used and all of its own,
// three to a row, and their total.
void PrintSymbolTable(ListingTarget& target, ListingState& listing, const SymbolTable& symbols);
// The number of faulty lines, "END OF ASSEMBLY", the date and the time.
void PrintSummary(ListingTarget& target, std::uint32_t errorCount, const SystemClockValue& clock);

// After the END line has been listed: the symbol reference table; a listing
// file also gets the summary, its padded last record, and is closed.
void EndListing(ListingTarget& target, ListingState& listing, const SymbolTable& symbols, std::uint32_t errorCount,
                const SystemClockValue& clock);

}  // namespace trevanik
