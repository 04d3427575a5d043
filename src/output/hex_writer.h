// hex_writer.h - the Intel HEX object file of pass 2
#pragma once

#include <array>
#include <cstdint>

#include "core/line_record.h"
#include "output/output_file.h"

namespace trevanik {

// The pending data record; empty at the start of every pass.
struct HexRecord {
  std::uint8_t count = 0;
  std::uint16_t address = 0;
  std::array<std::uint8_t, 16> data{};

  void StartPass() { *this = HexRecord{}; }
};

// Pass 2, once per line: takes the line's bytes into data records of up to
// 16 bytes that never cross FFFFH, ends the pending record at ORG and DS;
// at END writes the last
// data record, the end record with the END line's address and the padding,
// and closes the file.
void HexLineStep(const FinishedLine& line, HexRecord& record, OutputFile& file);

}  // namespace trevanik
