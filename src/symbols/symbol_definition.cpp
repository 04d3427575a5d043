// symbol_definition.cpp - a name defined in pass 1 and checked in passes 2 and 3
#include "symbols/symbol_definition.h"

namespace trevanik {

void DefineSymbol(SymbolTable& symbols, ErrorState& errors, std::uint8_t pass, const NameBuffer& name,
                  DefinitionKind kind, std::uint16_t value, bool registerEquate, LineSpan where) {
  const bool set = kind == DefinitionKind::kSet;
  SymbolData* found = symbols.Find(name);
  if (found == nullptr) {
    // After pass 1 only a block that pass 1 skipped holds a new name.
    symbols.Insert(name, SymbolData{value, set ? symbol_flag::kSetMark : std::uint8_t{0}, registerEquate});
    if (pass != 1 && kind != DefinitionKind::kDbLabel) RecordError(errors, ErrorLetter::kPhase, where, name.View());
    return;
  }
  const bool again = found->definedInPass;  // a second definition in this pass
  found->definedInPass = true;
  found->withdrawn = false;

  if (pass == 1) {
    if (set && (found->flags & symbol_flag::kSetMark) != 0) {
      found->value = value;  // SET again: pass 1 follows every value too
    } else if (!set && found->predefined && found->value == value && !registerEquate) {
      found->flags = 0;  // a chip's name defined again as it is: the program's own now
      found->predefined = false;
    } else {
      found->flags |= symbol_flag::kMultipleMark;
    }
    return;
  }

  if (again && !set) found->flags |= symbol_flag::kMultipleMark;  // first met after pass 1
  if ((found->flags & symbol_flag::kMultipleMark) != 0) {
    RecordError(errors, ErrorLetter::kMultipleDefinition, where, name.View());
  } else if (set) {
    found->value = value;
  } else if (found->value != value || found->registerEquate != registerEquate) {
    found->value = value;
    found->registerEquate = registerEquate;
    RecordError(errors, ErrorLetter::kPhase, where, name.View());
  }
}

}  // namespace trevanik
