// statement_parser.h - label and mnemonic fields, and the CJNE, MOVC and JMP pre-scans
//
// The field readers answer true for "go on" and false for "line complete".
#pragma once

#include <cstddef>

namespace trevanik {

struct RunContext;
struct LineBuffer;

// The first position at or after `position` that does not hold a blank.
std::size_t SkipBlanks(const LineBuffer& line, std::size_t position);

// A character of a mnemonic or reserved name (digits, letters, ':' to '_'
// but ';', and characters of 80H up that fold to a letter).
bool IsNameCharacter(unsigned char c);

bool ReadLabelField(RunContext& ctx);
bool ReadMnemonicField(RunContext& ctx);

void PreScanCjne(RunContext& ctx);
void PreScanMovc(RunContext& ctx);
void PreScanJmp(RunContext& ctx);

// Writes the character a pre-scan replaced by CR back at CutPosition and
// forgets the cut; nothing when no cut was made.
void RestoreCut(RunContext& ctx);

}  // namespace trevanik
