// emission.h - a line's object bytes and the location counter
#pragma once

#include <bitset>
#include <cstdint>

#include "core/error_letter.h"
#include "core/line_record.h"

namespace trevanik {

// The bytes of the current line and where they lie. The location counter
// and the map of filled addresses live for a pass; the line's bytes and its
// address are reset per line.
struct Emission {
  LineCode code;
  std::uint16_t locationCounter = 0;  // address of the next statement
  std::uint16_t lineAddress = 0;      // address shown for the line
  std::bitset<0x10000> filled;        // addresses that received a byte in this pass

  void StartPass() {
    locationCounter = 0;
    filled.reset();
  }
  void StartLine() {
    code.Clear();
    lineAddress = locationCounter;
  }
};

// Appends a byte to the line's code (bytes beyond its room are dropped).
void EmitByte(Emission& emission, std::uint8_t byte);
// The high byte, then the low byte.
void EmitWord(Emission& emission, std::uint16_t word);
// Records V unless the high byte is 00H or FFH; yields the low byte.
std::uint8_t CheckByte(std::uint16_t value, ErrorState& errors);
// Low byte of target - (LocationCounter + length); R when outside -128..127.
std::uint8_t RelativeOffset(const Emission& emission, std::uint16_t target, std::uint16_t length,
                            ErrorState& errors);
// Whether `size` bytes from `address` run beyond FFFFH, the top of memory.
constexpr bool RunsOffTheTop(std::uint16_t address, std::size_t size) { return address + size > 0x10000; }
// LocationCounter += the line's byte count, once per statement, the bytes'
// addresses marked filled. V when the bytes run beyond the top of memory
// (the counter wraps); D when one falls on an address filled before in the
// pass. The bytes stay either way.
void AdvanceLocation(Emission& emission, ErrorState& errors);

}  // namespace trevanik
