// line_steps.h - one line of a pass: its reset, the steps from the label field to the dispatch, the finished line
#pragma once

#include "core/line_record.h"

namespace trevanik {

struct AssemblyContext;

// The per-line reset before a line is read.
void StartLine(AssemblyContext& ctx);
// Steps from the label field to the dispatch, on the line in the LineBuffer.
void ProcessStatement(AssemblyContext& ctx);
// The current line as the output writers take it.
FinishedLine FinishLine(const AssemblyContext& ctx);

}  // namespace trevanik
