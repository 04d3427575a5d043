// emission.h - a line's object bytes, the location counter and the error letter
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace trevanik {

struct RunContext;

// Room for every byte a 130-character line can produce: at most 127 DW
// items of two bytes after "DW ".
inline constexpr std::size_t kLineCodeRoom = 256;

struct LineCode {
  std::array<std::uint8_t, kLineCodeRoom> bytes{};
  std::size_t count = 0;
};

inline constexpr char kNoError = ' ';

// Emission state: LineCode and LineAddress per line, the rest per pass.
struct Emission {
  LineCode lineCode;
  std::uint16_t locationCounter = 0;  // address of the next statement
  std::uint16_t lineAddress = 0;      // address shown for the line
  char errorLetter = kNoError;        // first error of the line
  std::uint32_t errorCount = 0;       // lines of this pass with an error
};

// Appends a byte to LineCode unless conditional assembly is off.
void EmitByte(RunContext& ctx, std::uint8_t byte);
// The high byte, then the low byte.
void EmitWord(RunContext& ctx, std::uint16_t word);
// Records V unless the high byte is 00H or FFH; yields the low byte.
std::uint8_t CheckByte(RunContext& ctx, std::uint16_t value);
// Low byte of target - (LocationCounter + length); R when outside -128..127.
std::uint8_t RelativeOffset(RunContext& ctx, std::uint16_t target, std::uint16_t length);
// Keeps the first letter of a line and counts the line once.
void RecordError(RunContext& ctx, char letter);
// LocationCounter += LineCode count, once per statement.
void AdvanceLocation(RunContext& ctx);

}  // namespace trevanik
