// symbol_definition.h - labels, EQU, BIT, DATA, SET and register equates across the passes
#pragma once

namespace trevanik {

struct NameBuffer;
struct RunContext;

// Gives the statement's label its value: inserted in pass 1, compared in
// passes 2 and 3 (errors S, W, M and P).
void DefineLabel(RunContext& ctx);

// True, with W recorded, when the name is a mnemonic, a directive or a
// reserved operand name.
bool CheckReservedWord(RunContext& ctx, const NameBuffer& name);

}  // namespace trevanik
