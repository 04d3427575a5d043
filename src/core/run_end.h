// run_end.h - the ways out of a run that a lower layer meets and the driver completes
//
// Thrown where they happen and caught by the driver, which shows the
// message, deletes what must go and answers the exit status.
#pragma once

#include <string>

namespace trevanik {

// Control-C, or a signal standing for it. `deleteOutput`: the output file
// of the pass goes too (a Control-C between lines); while a listing line
// is written it stays.
struct UserTermination {
  bool deleteOutput;
};

// The pass's output file could not be written or closed.
struct OutputFailure {};

// A file being read could not be: `file` as the host names it, `reason` as
// the host gives it ("Input/output error").
struct InputFailure {
  std::string file;
  std::string reason;
};

}  // namespace trevanik
