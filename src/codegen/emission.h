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
// Whether a value is a byte: its high byte is 00H, or FFH (a byte below 0).
constexpr bool IsByte(std::uint16_t value) { return (value >> 8) == 0x00 || (value >> 8) == 0xFF; }

// The distance from the next instruction, `length` bytes on from the
// location counter, to `target`; and whether it is within -128..127.
constexpr std::uint16_t DistanceTo(const Emission& emission, std::uint16_t target, std::uint16_t length) {
  return static_cast<std::uint16_t>(target - static_cast<std::uint16_t>(emission.locationCounter + length));
}
constexpr bool IsShortDistance(std::uint16_t distance) { return static_cast<std::uint16_t>(distance + 0x80) < 0x100; }

// V for a value that is no byte, R for a distance that is not short; each
// about `where`, with the value or the distance as its detail.
[[gnu::cold]] void RecordNoByte(ErrorState& errors, LineSpan where, std::uint16_t value);
[[gnu::cold]] void RecordTooFar(ErrorState& errors, LineSpan where, std::uint16_t distance);

// Records V unless the value is a byte; yields the low byte.
inline std::uint8_t CheckByte(std::uint16_t value, ErrorState& errors, LineSpan where = {}) {
  if (!IsByte(value)) [[unlikely]] RecordNoByte(errors, where, value);
  return static_cast<std::uint8_t>(value & 0xFF);
}
// LocationCounter += the line's byte count, once per statement, the bytes'
// addresses marked filled. The bytes that would lie at 10000H or above are
// dropped with V (none is placed at 0000H by a wrap: the counter stops at
// the top); D when a byte falls on an address filled before in the pass.
void AdvanceLocation(Emission& emission, ErrorState& errors);

}  // namespace trevanik
