// output_record.h - the 128-character output record shared by the HEX and listing files
#pragma once

#include <cstddef>
#include <string_view>

#include "os/os_services.h"

namespace trevanik {

struct RunContext;

struct OutputRecord {
  Record chars{};
  std::size_t fill = 0;  // characters stored
};

// Stores a character; writes the record to the pass's OutputFile when full.
void AppendOutput(RunContext& ctx, char c);
// The same for each character of `text`.
void AppendOutputText(RunContext& ctx, std::string_view text);
// Pads the record with 1AH (at least one) and writes it.
void FinishOutput(RunContext& ctx);

}  // namespace trevanik
