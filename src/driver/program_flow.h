// program_flow.h - the program's life: the dialogue, the assembly, its console texts and the exit status
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/dialogue.h"
#include "os/os_services.h"
#include "source/source_reader.h"

namespace trevanik {

// Exit statuses.
inline constexpr int kExitClean = 0;    // pass 3 found no faulty line
inline constexpr int kExitFaulty = 1;   // pass 3 found faulty lines
inline constexpr int kExitAborted = 2;  // the run ended early

// How the program was started.
struct RunSettings {
  // Batch use: this line stands for the typed one; no banner, no prompt.
  std::optional<std::string> typedLine;
  // Stands for the third option letter (kNoFile or kToConsole) when set.
  std::optional<std::uint8_t> listingDestination;
};

// The program's whole life; answers the exit status.
int RunAssembler(OsServices& os, const RunSettings& settings = {});

}  // namespace trevanik
