// controls.h - what the controls of a '$' line do to the assembly
#pragma once

namespace trevanik {

struct AssemblyContext;

// Reads the controls of the line in hand and carries them out in order:
// an include file's lines come next (F when it cannot be), $NOLIST and
// $LIST turn the listing of clean lines off and on, $NOMOD51, $MOD51 and
// $MOD52 choose the predefined names in pass 1 (S after a statement), the
// controls for a printed listing change nothing. The line produces no bytes.
void ProcessControlLine(AssemblyContext& ctx);

}  // namespace trevanik
