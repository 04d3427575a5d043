// emission.cpp - a line's object bytes and the location counter
#include "codegen/emission.h"

#include <optional>
#include <string>

namespace trevanik {

// Bytes gather in the line's code first, and AdvanceLocation settles them once the statement is
// encoded: it cuts them at the top of memory, marks their addresses and moves the counter. Until
// then the counter still names the statement's first byte, which DistanceTo relies on.
void EmitByte(Emission& emission, std::uint8_t byte) {
  LineCode& code = emission.code;
  if (code.count < code.bytes.size()) code.bytes[code.count++] = byte;
}

void EmitWord(Emission& emission, std::uint16_t word) {
  EmitByte(emission, static_cast<std::uint8_t>(word >> 8));
  EmitByte(emission, static_cast<std::uint8_t>(word & 0xFF));
}

void RecordNoByte(ErrorState& errors, LineSpan where, std::uint16_t value) {
  RecordValueError(errors, ErrorLetter::kValue, where, value);
}

void RecordTooFar(ErrorState& errors, LineSpan where, std::uint16_t distance) {
  if (errors.LineFaulty()) return;
  // Read as signed, FF70H is -144; to_string writes the minus itself.
  const auto signedDistance = static_cast<std::int16_t>(distance);
  RecordError(errors, ErrorLetter::kRange, where,
              (signedDistance > 0 ? "+" : "") + std::to_string(signedDistance) + " bytes");
}

void AdvanceLocation(Emission& emission, ErrorState& errors) {
  LineCode& code = emission.code;
  const std::size_t room = emission.RoomToTop();
  // Cut before marking, or addresses would wrap: at FFFEH room is 2, so a third byte would mark
  // 0000H.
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
  // After a cut, V is already recorded and hides D.
  if (overlap) RecordValueError(errors, ErrorLetter::kOverlap, {}, *overlap);
  emission.Advance(code.count);
}

}  // namespace trevanik
