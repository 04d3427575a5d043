// run_end.h - the ways out of a run that a lower layer meets and the driver completes
//
// Thrown where they happen and caught by the driver, which shows the
// message, deletes what must go and answers the exit status.
#pragma once

namespace trevanik {

// Control-C. `deleteOutput`: the output file of the pass goes too (a
// Control-C between lines); while a listing line is written it stays.
struct UserTermination {
  bool deleteOutput;
};

// The pass's output file could not be written or closed.
struct OutputFailure {};

}  // namespace trevanik
