// hex_writer.cpp - the Intel HEX object file of pass 2
#include "output/hex_writer.h"

#include "output/hex_digits.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kDataRecordType = 0x00;
constexpr std::uint8_t kEndRecordType = 0x01;
constexpr std::uint8_t kMostDataBytes = 16;

// Two digits, high first; the byte leaves the checksum.
void PutHexByte(HexRecord& record, OutputFile& file, std::uint8_t byte) {
  char digits[2];
  WriteHexByte(digits, byte);
  file.AppendText({digits, 2});
  record.checksum = static_cast<std::uint8_t>(record.checksum - byte);
}

// ":" count, address, type; the caller's data bytes follow.
void StartRecord(HexRecord& record, OutputFile& file, std::uint8_t count, std::uint16_t address,
                 std::uint8_t type) {
  file.Append(':');
  record.checksum = 0;
  PutHexByte(record, file, count);
  PutHexByte(record, file, static_cast<std::uint8_t>(address >> 8));
  PutHexByte(record, file, static_cast<std::uint8_t>(address & 0xFF));
  PutHexByte(record, file, type);
}

// Checksum, CR, LF.
void EndRecord(HexRecord& record, OutputFile& file) {
  PutHexByte(record, file, record.checksum);
  file.AppendText("\r\n");
}

// Writes the pending data record, if it holds a byte, and empties it.
void WriteDataRecord(HexRecord& record, OutputFile& file) {
  if (record.count == 0) return;
  StartRecord(record, file, record.count, record.address, kDataRecordType);
  for (std::uint8_t i = 0; i < record.count; ++i) PutHexByte(record, file, record.data[i]);
  EndRecord(record, file);
  record.count = 0;
}

}  // namespace

void HexLineStep(const FinishedLine& line, HexRecord& record, OutputFile& file) {
  if (line.end) {  // last data record, end record, padding, close
    WriteDataRecord(record, file);
    StartRecord(record, file, 0, line.address, kEndRecordType);
    EndRecord(record, file);
    file.Finish();
    return;
  }
  if (line.recordBreak) {  // ORG or DS: no record spans them
    WriteDataRecord(record, file);
    return;
  }
  std::uint16_t address = line.address;  // running address
  for (const std::uint8_t byte : line.bytes) {
    if (record.count == 0) record.address = address;
    record.data[record.count++] = byte;
    ++address;
    // A record ends at 16 bytes, and at FFFFH: no record crosses the top
    // of memory; bytes that wrap start a new one at 0000H.
    if (record.count == kMostDataBytes || address == 0) WriteDataRecord(record, file);
  }
}

}  // namespace trevanik
