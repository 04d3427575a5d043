// command_line.h - the command line: interactive use, batch use, --help and --version
#pragma once

namespace trevanik {

// Reads the arguments, sets up the POSIX host and runs the assembler.
// Answers the exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace trevanik
