// output_record.cpp - the 128-character output record shared by the HEX and listing files
#include "output/output_record.h"

#include <algorithm>
#include <cstring>

#include "driver/run_context.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kPadding = 0x1A;

// Writes the full record as the next record of OutputFile and empties it.
void WriteOutputRecord(RunContext& ctx) {
  if (!ctx.os.FileWriteNext(ctx.driver.outputFile, ctx.output.chars)) AbortOnOutputFailure(ctx);
  ctx.output.fill = 0;
}

}  // namespace

void AppendOutput(RunContext& ctx, char c) {
  OutputRecord& out = ctx.output;
  out.chars[out.fill++] = static_cast<std::uint8_t>(c);
  if (out.fill == kRecordSize) WriteOutputRecord(ctx);
}

void AppendOutputText(RunContext& ctx, std::string_view text) {
  OutputRecord& out = ctx.output;
  while (!text.empty()) {
    const std::size_t n = std::min(text.size(), kRecordSize - out.fill);
    std::memcpy(out.chars.data() + out.fill, text.data(), n);
    out.fill += n;
    text.remove_prefix(n);
    if (out.fill == kRecordSize) WriteOutputRecord(ctx);
  }
}

void FinishOutput(RunContext& ctx) {
  OutputRecord& out = ctx.output;
  do {
    out.chars[out.fill++] = kPadding;
  } while (out.fill < kRecordSize);
  WriteOutputRecord(ctx);
}

}  // namespace trevanik
