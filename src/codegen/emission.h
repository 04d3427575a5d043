// emission.h - a line's object bytes and the location counter
#pragma once

#include <bitset>
#include <cstddef>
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
  bool atTop = false;                 // the counter has reached 10000H: it reads 0000H and stays
  std::uint16_t lineAddress = 0;      // address shown for the line
  std::bitset<0x10000> filled;        // addresses that received a byte in this pass

  void StartPass() {
    locationCounter = 0;
    atTop = false;
    filled.reset();
  }
  // ORG: the counter stands at `origin`.
  void SetOrigin(std::uint16_t origin) {
    locationCounter = origin;
    atTop = false;
  }
  // Room below 10000H, the top of memory, from the counter on.
  std::size_t RoomToTop() const { return atTop ? 0 : 0x10000 - std::size_t{locationCounter}; }
  // Moves the counter on by `size` bytes that fit below the top; it stops
  // at the top, where it reads 0000H.
  void Advance(std::size_t size) {
    if (!atTop && size == RoomToTop()) atTop = true;
    locationCounter = static_cast<std::uint16_t>(locationCounter + size);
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
// Records V (about `where`) unless the high byte is 00H or FFH; yields the
// low byte.
std::uint8_t CheckByte(std::uint16_t value, ErrorState& errors, LineSpan where = {});
// Low byte of target - (LocationCounter + length); R (about `where`) when
// outside -128..127.
std::uint8_t RelativeOffset(const Emission& emission, std::uint16_t target, std::uint16_t length,
                            ErrorState& errors, LineSpan where = {});
// LocationCounter += the line's byte count, once per statement, the bytes'
// addresses marked filled. The bytes that would lie at 10000H or above are
// dropped with V (none is placed at 0000H by a wrap: the counter stops at
// the top); D when a byte falls on an address filled before in the pass.
void AdvanceLocation(Emission& emission, ErrorState& errors);

}  // namespace trevanik
