// command_line.cpp - the command line: interactive use, batch use, --help and --version
#include "driver/command_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program_flow.h"
#include "os/posix_os.h"

namespace trevanik {

namespace {

constexpr std::string_view kUsage =
    "Usage: trevanik [-C DIR] [NAME[.uuu]]\n"
    "       trevanik --help | --version\n"
    "\n"
    "Assembles the 8051 source NAME.H51 into the Intel HEX file NAME.HEX and\n"
    "the listing NAME.PRN. Without NAME the program shows its banner and asks\n"
    "for the name; with NAME it takes NAME as the typed name, shows no banner,\n"
    "and also reports each faulty line on standard error as\n"
    "FILE:LINE: LETTER Message (e.g. prog.h51:12: U Undefined symbol referenced).\n"
    "\n"
    "The option letters uuu:\n"
    "  first   the drive of the source file\n"
    "  second  the drive for NAME.HEX, or Z for no HEX file\n"
    "  third   the drive for NAME.PRN, or Z for no listing, X for the console,\n"
    "          Y for the printer\n"
    "Without .uuu everything is in the current directory.\n"
    "\n"
    "Drives: 0 or P is the current directory; A to O (or 1 to 9 for A to I)\n"
    "are its subdirectories named A to O, in upper or lower case.\n"
    "\n"
    "Options:\n"
    "  -C DIR     change to the directory DIR first\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Environment:\n"
    "  SOURCE_DATE_EPOCH  seconds since 1970-01-01 00:00:00 UTC: when set, the\n"
    "                     listing shows this moment (in UTC), not the clock\n"
    "\n"
    "The printer is the file PRINTER.TXT in the current directory (appended to).\n"
    "\n"
    "Exit status:\n"
    "  0  no faulty lines\n"
    "  1  faulty lines\n"
    "  2  the run ended early: bad name, no source file, no END, Control-C,\n"
    "     output file not writable, or a usage error\n";

constexpr std::string_view kVersion = "trevanik 3.8\n";

struct Arguments {
  std::vector<std::string> directories;  // -C, in order
  std::optional<std::string> name;
};

int UsageError() {
  PosixOs::WriteStandardError(kUsage);
  return kExitAborted;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  Arguments arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && !argument.empty() && argument[0] == '-') {
      if (argument == "--help") {
        PosixOs::WriteStandardOutput(kUsage);
        return kExitClean;
      }
      if (argument == "--version") {
        PosixOs::WriteStandardOutput(kVersion);
        return kExitClean;
      }
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "-C") {
        if (++i == argc) return UsageError();
        arguments.directories.emplace_back(argv[i]);
      } else if (argument.substr(0, 2) == "-C") {
        arguments.directories.emplace_back(argument.substr(2));
      } else {
        return UsageError();
      }
      continue;
    }
    if (arguments.name) return UsageError();
    arguments.name = std::string(argument);
  }

  for (const std::string& directory : arguments.directories) {
    if (!PosixOs::ChangeDirectory(directory)) {
      PosixOs::WriteStandardError("trevanik: cannot change to directory " + directory + '\n');
      return kExitAborted;
    }
  }

  RunSettings settings;
  settings.typedLine = arguments.name;
  PosixOs os(arguments.name ? PosixOs::Mode::kBatch : PosixOs::Mode::kInteractive);
  return RunAssembler(os, settings);
}

}  // namespace trevanik
