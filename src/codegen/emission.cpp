// emission.cpp - a line's object bytes and the location counter
#include "codegen/emission.h"

#include <optional>
#include <string>

namespace trevanik {

void EmitByte(Emission& emission, std::uint8_t byte) {
  LineCode& code = emission.code;
  if (code.count < code.bytes.size()) code.bytes[code.count++] = byte;
}

void EmitWord(Emission& emission, std::uint16_t word) {
  EmitByte(emission, static_cast<std::uint8_t>(word >> 8));
  EmitByte(emission, static_cast<std::uint8_t>(word & 0xFF));
}

std::uint8_t CheckByte(std::uint16_t value, ErrorState& errors, LineSpan where) {
  const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
  if (high != 0x00 && high != 0xFF) RecordValueError(errors, ErrorLetter::kValue, where, value);
  return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t RelativeOffset(const Emission& emission, std::uint16_t target, std::uint16_t length,
                            ErrorState& errors, LineSpan where) {
  const std::uint16_t base = static_cast<std::uint16_t>(emission.locationCounter + length);
  const std::uint16_t difference = static_cast<std::uint16_t>(target - base);
  const std::uint8_t high = static_cast<std::uint8_t>(difference >> 8);
  const std::uint8_t low = static_cast<std::uint8_t>(difference & 0xFF);
  const bool inRange = (high == 0x00 && low < 0x80) || (high == 0xFF && low >= 0x80);
  if (!inRange && !errors.LineFaulty()) {
    const auto distance = static_cast<std::int16_t>(difference);  // from the next instruction
    RecordError(errors, ErrorLetter::kRange, where, (distance > 0 ? "+" : "") + std::to_string(distance) + " bytes");
  }
  return low;
}

void AdvanceLocation(Emission& emission, ErrorState& errors) {
  LineCode& code = emission.code;
  const std::size_t room = emission.RoomToTop();
  if (code.count > room) {
    RecordError(errors, ErrorLetter::kValue, {}, "beyond FFFFH");
    code.Truncate(room);
  }
  std::optional<std::uint16_t> overlap;  // the first address filled before
  for (std::size_t i = 0; i < code.count; ++i) {
    const auto address = static_cast<std::uint16_t>(emission.locationCounter + i);
    if (!overlap && emission.filled.test(address)) overlap = address;
    emission.filled.set(address);
  }
  if (overlap) RecordValueError(errors, ErrorLetter::kOverlap, {}, *overlap);
  emission.Advance(code.count);
}

}  // namespace trevanik
