// line_steps.cpp - one line of a pass: its reset, the steps from the label field to the dispatch, the finished line
#include "assembly/line_steps.h"

#include "assembly/assembly_context.h"
#include "assembly/controls.h"
#include "codegen/directives.h"
#include "codegen/dispatch.h"
#include "statement/control_line.h"
#include "statement/keyword_tables.h"
#include "statement/operands.h"
#include "statement/statement_parser.h"

namespace trevanik {

// Carries one source line through a pass: per-line state is cleared, the line is skipped, run as a
// control line or assembled as a statement, and the outcome is gathered for the writers. All three
// steps share the AssemblyContext, so the result must be taken before the next reset clears
// recordBreak and recomputes lineListed. The reset leaves ctx.errors alone.
void StartLine(AssemblyContext& ctx) {
  ctx.emission.StartLine();
  ctx.statement.StartLine();
  ctx.directives.StartLine();
}

void ProcessStatement(AssemblyContext& ctx) {
  const LineBuffer& line = ctx.source.line;
  Statement& st = ctx.statement;
  // SkipsLine also counts nested blocks: with skipFrom 1, an inner IF raises openBlocks to 2 and
  // its ENDIF lowers it to 1; the next ENDIF gets false and is dispatched, which ends the
  // skipping.
  if (ctx.directives.Skipping() && SkipsLine(line, ctx.directives)) {
    st.lineFlags |= line_flag::kNoStatement;  // listed without address or bytes
    ctx.errors.ForgetLine();                   // a letter the reader recorded
    return;
  }
  if (IsControlLine(line)) {
    ProcessControlLine(ctx);
    return;
  }
  const ExpressionScope scope{ctx.symbols, ctx.emission.locationCounter, ctx.errors, ctx.pass.uses};
  const std::uint8_t pass = ctx.pass.passNumber;
  const bool fields = ReadLabelField(line, st, ctx.errors);
  // Set before the mnemonic is read, so a statement with a faulty mnemonic counts too; control
  // lines have returned above.
  if (!st.Flag(line_flag::kNoStatement)) ctx.directives.statementSeen = true;
  if (fields && ReadMnemonicField(line, st, ctx.errors)) {
    switch (st.instructionClass) {
      case instruction_class::kDw:
        // Emits the bytes first and leaves the operands clear, so the dispatch matches the DW row
        // without operands.
        ReadDwItems(line, st, ctx.emission, scope);
        DispatchStatement(st, ctx.emission, ctx.directives, scope, pass);
        break;
      case instruction_class::kDb:
        ReadDbItems(line, st, ctx.emission, scope);
        DispatchStatement(st, ctx.emission, ctx.directives, scope, pass);
        break;
      default:
        if (ParseOperands(line, st, scope)) DispatchStatement(st, ctx.emission, ctx.directives, scope, pass);
        break;
    }
  }
}

FinishedLine FinishLine(const AssemblyContext& ctx) {
  return FinishedLine{ctx.emission.lineAddress,
                      ctx.emission.code.View(),
                      ctx.errors.letter,
                      ctx.statement.Flag(line_flag::kNoStatement),
                      ctx.directives.recordBreak,
                      ctx.directives.endProcessed,
                      ctx.directives.lineListed};
}

}  // namespace trevanik
