// dialogue.h - banner, prompt, the typed file name and its option letters
#pragma once

#include <cstdint>
#include <string_view>

namespace trevanik {

struct RunContext;
struct RunSettings;

extern const std::string_view kBanner;  // banner, usage text and prompt

// Reads the name (typed, or the batch line), sets AssemblyOptions and opens
// the source; ends the program on a bad name or a missing source.
void FileDialogue(RunContext& ctx, const RunSettings& settings);
void ShowAssembling(RunContext& ctx);
// Sets OutputFile to the source name with `type` on `drive`.
void MakeOutputName(RunContext& ctx, std::string_view type, std::uint8_t drive);

}  // namespace trevanik
