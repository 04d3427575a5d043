// as31.h - running Debian's as31 assembler, the peer of the differential tests
#pragma once

#include <string>
#include <string_view>

namespace trevanik::testing {

// Whether the as31 command is on the PATH.
bool As31Installed();

// What one as31 run left behind.
struct As31Run {
  int status = -1;       // the shell's result: 0 when as31 succeeded
  std::string messages;  // what as31 wrote, less its "Begin Pass #n" lines
  std::string hex;       // its HEX file with CR LF line ends; empty when it wrote none
  std::string listing;   // its listing (-l), one line per source line; empty when it wrote none
};

// Assembles `source` (as31's syntax) in a new directory of its own under the
// system's temporary directory, which is removed afterwards; with
// `listing`, as31 writes its listing too.
As31Run RunAs31(std::string_view source, bool listing = false);

}  // namespace trevanik::testing
