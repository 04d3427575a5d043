// hex_writer.cpp - the Intel HEX object file of pass 2
#include "output/hex_writer.h"

#include "output/hex_digits.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kDataRecordType = 0x00;
constexpr std::uint8_t kEndRecordType = 0x01;
constexpr std::uint8_t kMostDataBytes = 16;

// One record as its line: ':', count, address, type, the data, the
// checksum, CR LF; built whole, then handed to the file at once.
class RecordLine {
 public:
  RecordLine(std::uint8_t count, std::uint16_t address, std::uint8_t type) {
    text_[0] = ':';
    Put(count);
    Put(static_cast<std::uint8_t>(address >> 8));
    Put(static_cast<std::uint8_t>(address & 0xFF));
    Put(type);
  }
  // Two digits, high first; the byte leaves the checksum.
  void Put(std::uint8_t byte) {
    WriteHexByte(&text_[length_], byte);
    length_ += 2;
    checksum_ = static_cast<std::uint8_t>(checksum_ - byte);
  }
  // The checksum and CR LF, into the file.
  void WriteTo(OutputFile& file) {
    Put(checksum_);
    text_[length_++] = '\r';
    text_[length_++] = '\n';
    file.AppendText({text_.data(), length_});
  }

 private:
  std::array<char, 1 + 2 * (4 + kMostDataBytes + 1) + 2> text_{};
  std::size_t length_ = 1;
  std::uint8_t checksum_ = 0;
};

// Writes the pending data record, if it holds a byte, and empties it.
void WriteDataRecord(HexRecord& record, OutputFile& file) {
  if (record.count == 0) return;
  RecordLine line(record.count, record.address, kDataRecordType);
  for (std::uint8_t i = 0; i < record.count; ++i) line.Put(record.data[i]);
  line.WriteTo(file);
  record.count = 0;
}

}  // namespace

void HexLineStep(const FinishedLine& line, HexRecord& record, OutputFile& file) {
  if (line.end) {  // last data record, end record, padding, close
    WriteDataRecord(record, file);
    RecordLine(0, line.address, kEndRecordType).WriteTo(file);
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
