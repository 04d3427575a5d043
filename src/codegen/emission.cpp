// emission.cpp - a line's object bytes, the location counter and the error letter
#include "codegen/emission.h"

#include "driver/run_context.h"

namespace trevanik {

void EmitByte(RunContext& ctx, std::uint8_t byte) {
  if (ctx.statement.Flag(line_flag::kIfSkip)) return;
  LineCode& code = ctx.emission.lineCode;
  if (code.count < code.bytes.size()) code.bytes[code.count++] = byte;
}

void EmitWord(RunContext& ctx, std::uint16_t word) {
  EmitByte(ctx, static_cast<std::uint8_t>(word >> 8));
  EmitByte(ctx, static_cast<std::uint8_t>(word & 0xFF));
}

std::uint8_t CheckByte(RunContext& ctx, std::uint16_t value) {
  const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
  if (high != 0x00 && high != 0xFF) RecordError(ctx, 'V');
  return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t RelativeOffset(RunContext& ctx, std::uint16_t target, std::uint16_t length) {
  const std::uint16_t base = static_cast<std::uint16_t>(ctx.emission.locationCounter + length);
  const std::uint16_t difference = static_cast<std::uint16_t>(target - base);
  const std::uint8_t high = static_cast<std::uint8_t>(difference >> 8);
  const std::uint8_t low = static_cast<std::uint8_t>(difference & 0xFF);
  const bool inRange = (high == 0x00 && low < 0x80) || (high == 0xFF && low >= 0x80);
  if (!inRange) RecordError(ctx, 'R');
  return low;
}

void RecordError(RunContext& ctx, char letter) {
  if (ctx.emission.errorLetter != kNoError) return;
  ctx.emission.errorLetter = letter;
  ++ctx.emission.errorCount;
}

void AdvanceLocation(RunContext& ctx) {
  ctx.emission.locationCounter =
      static_cast<std::uint16_t>(ctx.emission.locationCounter + ctx.emission.lineCode.count);
}

}  // namespace trevanik
