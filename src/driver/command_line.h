// command_line.h - the command line: interactive use, batch use, --lsp, --help and --version
#pragma once

#include <string_view>

namespace trevanik {

inline constexpr std::string_view kVersionNumber = "3.8";

// The language server, which stands above the driver: run for --lsp, it
// answers the exit status.
using LanguageServerEntry = int (*)();

// Reads the arguments, sets up the POSIX host and runs the assembler, or
// for --lsp the language server. Answers the exit status.
int RunCommandLine(int argc, char** argv, LanguageServerEntry languageServer);

}  // namespace trevanik
