// dialogue.h - banner, prompt, the typed file name and its option letters
#pragma once

#include <cstdint>
#include <string_view>

#include "os/os_services.h"

namespace trevanik {

struct RunContext;
struct RunSettings;

// The option letters typed as the file type.
struct AssemblyOptions {
  std::uint8_t sourceDrive = 0;
  std::uint8_t hexDestination = 0;  // a drive or kNoFile
  std::uint8_t prnDestination = 0;  // a drive, kNoFile, kToConsole or kToPrinter
};

inline constexpr std::uint8_t kNoFile = 'Z';
inline constexpr std::uint8_t kToConsole = 'X';
inline constexpr std::uint8_t kToPrinter = 'Y';

extern const std::string_view kBanner;  // banner, usage text and prompt

// Reads the name (typed, or the batch line), sets AssemblyOptions and opens
// the source; ends the program on a bad name or a missing source.
void FileDialogue(RunContext& ctx, const RunSettings& settings);
void ShowAssembling(RunContext& ctx);
// The source's name with `type` on `drive`: the name of an output file.
FileHandle OutputName(const FileHandle& source, std::string_view type, std::uint8_t drive);

}  // namespace trevanik
