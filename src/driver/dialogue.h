// dialogue.h - banner, prompt, the typed file name and its option letters
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

inline constexpr std::size_t kNameLength = 8;  // characters of a file name at most, before its type
inline constexpr std::string_view kNameTooLong = "name longer than 8 characters";  // why a longer one is bad

inline constexpr std::uint8_t kNoFile = 'Z';
inline constexpr std::uint8_t kToConsole = 'X';
inline constexpr std::uint8_t kToPrinter = 'Y';

extern const std::string_view kBanner;  // banner, usage text and prompt

// Reads the name (typed, or the batch line), sets AssemblyOptions and opens
// the source; ends the program on a bad name or a missing source.
void FileDialogue(RunContext& ctx, const RunSettings& settings);
void ShowAssembling(RunContext& ctx);
// NAME.TYPE of a handle as the console messages show it.
std::string DisplayName(const FileHandle& file);
// The source's name with `type` on `drive`: the name of an output file.
FileHandle OutputName(const FileHandle& source, std::string_view type, std::uint8_t drive);

}  // namespace trevanik
