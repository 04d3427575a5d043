// controls.cpp - what the controls of a '$' line do to the assembly
#include "assembly/controls.h"

#include <string>

#include "assembly/assembly_context.h"
#include "statement/control_line.h"

namespace trevanik {

namespace {

// $NOMOD51, $MOD51, $MOD52: before the first statement, and in pass 1 only
// do they change the table, which holds nothing but predefined names then.
void ChooseChip(AssemblyContext& ctx, const Control& control, SymbolTable::Chip chip) {
  if (ctx.directives.statementSeen) {
    RecordError(ctx.errors, ErrorLetter::kSyntax, control.written, "too late: a statement came before");
  } else if (ctx.pass.passNumber == 1) {
    ctx.symbols.Reset(chip);
    ctx.sites.Reset();
  }
}

}  // namespace

void ProcessControlLine(AssemblyContext& ctx) {
  ControlLine line;
  if (!ReadControlLine(ctx.source.line, line, ctx.errors)) return;
  for (std::size_t i = 0; i < line.count; ++i) {
    const Control& control = line.controls[i];
    switch (control.word) {
      case ControlWord::kInclude: {
        const std::string_view name = control.Argument(ctx.source.line);
        const IncludeFault fault = BeginInclude(ctx.source, ctx.os, name);
        if (fault != IncludeFault::kNone) {
          RecordError(ctx.errors, ErrorLetter::kInclude, {control.argumentStart, control.argumentEnd},
                      std::string(name) + ' ' + std::string(IncludeFaultText(fault)));
        }
        break;
      }
      case ControlWord::kList: ctx.directives.listingOff = false; break;
      case ControlWord::kNoList: ctx.directives.listingOff = true; break;
      case ControlWord::kMod51: ChooseChip(ctx, control, SymbolTable::Chip::k8051); break;
      case ControlWord::kNoMod51: ChooseChip(ctx, control, SymbolTable::Chip::kNone); break;
      case ControlWord::kMod52: ChooseChip(ctx, control, SymbolTable::Chip::k8052); break;
      case ControlWord::kListingOnly: break;
    }
  }
}

}  // namespace trevanik
