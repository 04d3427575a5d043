// emission.cpp - a line's object bytes and the location counter
#include "codegen/emission.h"

namespace trevanik {

void EmitByte(Emission& emission, std::uint8_t byte) {
  LineCode& code = emission.code;
  if (code.count < code.bytes.size()) code.bytes[code.count++] = byte;
}

void EmitWord(Emission& emission, std::uint16_t word) {
  EmitByte(emission, static_cast<std::uint8_t>(word >> 8));
  EmitByte(emission, static_cast<std::uint8_t>(word & 0xFF));
}

std::uint8_t CheckByte(std::uint16_t value, ErrorState& errors) {
  const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
  if (high != 0x00 && high != 0xFF) RecordError(errors, ErrorLetter::kValue);
  return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t RelativeOffset(const Emission& emission, std::uint16_t target, std::uint16_t length,
                            ErrorState& errors) {
  const std::uint16_t base = static_cast<std::uint16_t>(emission.locationCounter + length);
  const std::uint16_t difference = static_cast<std::uint16_t>(target - base);
  const std::uint8_t high = static_cast<std::uint8_t>(difference >> 8);
  const std::uint8_t low = static_cast<std::uint8_t>(difference & 0xFF);
  const bool inRange = (high == 0x00 && low < 0x80) || (high == 0xFF && low >= 0x80);
  if (!inRange) RecordError(errors, ErrorLetter::kRange);
  return low;
}

void AdvanceLocation(Emission& emission, ErrorState& errors) {
  LineCode& code = emission.code;
  const std::size_t room = emission.RoomToTop();
  if (code.count > room) {
    RecordError(errors, ErrorLetter::kValue);
    code.Truncate(room);
  }
  bool overlaps = false;
  for (std::size_t i = 0; i < code.count; ++i) {
    const auto address = static_cast<std::uint16_t>(emission.locationCounter + i);
    overlaps = overlaps || emission.filled.test(address);
    emission.filled.set(address);
  }
  if (overlaps) RecordError(errors, ErrorLetter::kOverlap);
  emission.Advance(code.count);
}

}  // namespace trevanik
