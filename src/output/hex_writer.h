// hex_writer.h - the Intel HEX object file of pass 2
#pragma once

#include <array>
#include <cstdint>

namespace trevanik {

struct RunContext;

// The pending data record.
struct HexRecord {
  std::uint8_t count = 0;
  std::uint16_t address = 0;
  std::array<std::uint8_t, 16> data{};
  std::uint8_t checksum = 0;  // RecordChecksum of the record being written
};

// Pass 2, once per line: takes the line's bytes; at END writes the last
// data record, the end record and the padding, and closes the file.
void HexLineStep(RunContext& ctx);

}  // namespace trevanik
