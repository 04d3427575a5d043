// hex_writer.cpp - the Intel HEX object file of pass 2
#include "output/hex_writer.h"

#include "driver/run_context.h"
#include "output/hex_digits.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kDataRecordType = 0x00;
constexpr std::uint8_t kEndRecordType = 0x01;
constexpr std::uint8_t kMostDataBytes = 16;

// Two digits, high first; the byte leaves the checksum.
void PutHexByte(RunContext& ctx, std::uint8_t byte) {
  AppendOutput(ctx, HighDigit(byte));
  AppendOutput(ctx, LowDigit(byte));
  ctx.hex.checksum = static_cast<std::uint8_t>(ctx.hex.checksum - byte);
}

// ":" count, address, type, then the caller's data bytes.
void StartRecord(RunContext& ctx, std::uint8_t count, std::uint16_t address, std::uint8_t type) {
  AppendOutput(ctx, ':');
  ctx.hex.checksum = 0;
  PutHexByte(ctx, count);
  PutHexByte(ctx, static_cast<std::uint8_t>(address >> 8));
  PutHexByte(ctx, static_cast<std::uint8_t>(address & 0xFF));
  PutHexByte(ctx, type);
}

// Checksum, CR, LF.
void EndRecord(RunContext& ctx) {
  PutHexByte(ctx, ctx.hex.checksum);
  AppendOutput(ctx, '\r');
  AppendOutput(ctx, '\n');
}

// Writes the pending data record, if it holds a byte, and empties it.
void WriteDataRecord(RunContext& ctx) {
  HexRecord& record = ctx.hex;
  if (record.count == 0) return;
  StartRecord(ctx, record.count, record.address, kDataRecordType);
  for (std::uint8_t i = 0; i < record.count; ++i) PutHexByte(ctx, record.data[i]);
  EndRecord(ctx);
  record.count = 0;
}

void WriteEndRecord(RunContext& ctx) {
  StartRecord(ctx, 0, ctx.directives.endAddress, kEndRecordType);
  EndRecord(ctx);
}

// Last data record, end record, padding, close.
void FinishHexFile(RunContext& ctx) {
  WriteDataRecord(ctx);
  WriteEndRecord(ctx);
  FinishOutput(ctx);
  ctx.driver.outputOpen = false;
  if (!ctx.os.FileClose(ctx.driver.outputFile)) AbortOnOutputFailure(ctx);
}

}  // namespace

void HexLineStep(RunContext& ctx) {
  if (ctx.driver.endMark == kEndProcessed) {
    FinishHexFile(ctx);
    return;
  }
  if (ctx.directives.recordBreak) {  // ORG or DS: no record spans them
    WriteDataRecord(ctx);
    return;
  }
  HexRecord& record = ctx.hex;
  const LineCode& code = ctx.emission.lineCode;
  for (std::size_t i = 0; i < code.count; ++i) {
    if (record.count == 0) record.address = ctx.emission.lineAddress;
    record.data[record.count++] = code.bytes[i];
    ++ctx.emission.lineAddress;  // running address; wraps without a cut
    if (record.count == kMostDataBytes) WriteDataRecord(ctx);
  }
}

}  // namespace trevanik
