// report.h - error lines, the symbol reference table and the end summary
#pragma once

#include <string_view>

namespace trevanik {

struct RunContext;

// The message of an error letter ("Line too long" for L).
std::string_view ErrorMessage(char letter);

void PrintErrorLine(RunContext& ctx);
// Listing off: the faulty line and its error line on the console.
void ShowFaultyLine(RunContext& ctx);
void PrintSymbolTable(RunContext& ctx);
// To the current listing destination (Z counts as the console).
void PrintSummary(RunContext& ctx);

}  // namespace trevanik
