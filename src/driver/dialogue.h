// dialogue.h - banner, prompt, the typed file name and its option letters
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/os_services.h"

namespace trevanik {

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

// What the driver knows of the run: how it was started, the option letters
// and the source the dialogue chose.
struct DriverContext {
  explicit DriverContext(OsServices& host) : os(host) {}

  OsServices& os;
  bool batch = false;       // the name came from the command line
  AssemblyOptions options;
  FileHandle source;        // named and opened by the dialogue
  std::string sourceName;   // as found on the host
};

enum class DialogueEnd : std::uint8_t {
  kSourceChosen,      // the source exists: the assembly may begin
  kBadName,           // the message has been shown
  kNoSource,          // the message has been shown
  kTerminatedByUser,  // Control-C at the prompt
};

// Reads the name (typed, or the batch line), sets AssemblyOptions and finds
// the source; shows the message of a bad name or a missing source.
DialogueEnd FileDialogue(DriverContext& ctx, const RunSettings& settings);
void ShowAssembling(DriverContext& ctx);
// In batch use, an early end of the run also goes to standard error, in the
// form build tools read: "trevanik: PROG.H51: error: no END statement", or
// without the file when `file` is empty.
void ReportFatal(DriverContext& ctx, std::string_view file, std::string_view message);
// NAME.TYPE of a handle as the console messages show it.
std::string DisplayName(const FileHandle& file);
// The source's name with `type` on `drive`: the name of an output file.
FileHandle OutputName(const FileHandle& source, std::string_view type, std::uint8_t drive);

}  // namespace trevanik
