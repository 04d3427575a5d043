// dispatch.cpp - completing a classified statement: its class pattern row, its label, its encoder
#include "codegen/dispatch.h"

#include "codegen/class_pattern_table.h"
#include "statement/keyword_tables.h"
#include "symbols/symbol_definition.h"

namespace trevanik {

namespace {

DefinitionKind KindOf(std::uint8_t instructionClass) {
  switch (instructionClass) {
    case instruction_class::kEquate: return DefinitionKind::kEquate;
    case instruction_class::kSet: return DefinitionKind::kSet;
    case instruction_class::kDb: return DefinitionKind::kDbLabel;
    default: return DefinitionKind::kLabel;
  }
}

// True, with W recorded, when the label is a mnemonic, a directive or a
// reserved operand name.
bool CheckReservedWord(const Statement& statement, ErrorState& errors) {
  const NameBuffer& name = statement.labelName;
  const bool reserved = MnemonicOf(name) != nullptr || OperandNameOf(name) != nullptr;
  if (reserved) RecordError(errors, ErrorLetter::kReservedWord, statement.labelSpan, name.View());
  return reserved;
}

// What a statement's operands are about: from the first to the last.
[[gnu::cold, gnu::noinline]] LineSpan OperandsSpan(const Statement& statement) {
  LineSpan span;
  for (const Operand& operand : statement.operands) {
    if (operand.kind == OperandKind::kNone) break;
    if (!span.Named()) span.begin = operand.span.begin;
    span.end = operand.span.end;
  }
  return span;
}

// Gives the statement's label its value and defines it for the pass. An
// equate without a row of its own (an operand form it does not take) is S
// and still defines its name, with the operand's value.
void DefineLabel(const Statement& statement, const PatternEntry* row, Emission& emission, SymbolTable& symbols,
                 ErrorState& errors, std::uint8_t pass) {
  const DefinitionKind kind = KindOf(statement.instructionClass);
  const bool equate = kind == DefinitionKind::kEquate || kind == DefinitionKind::kSet;
  const Operand& operand = statement.operands[0];

  std::uint16_t value = emission.locationCounter;
  bool registerEquate = false;
  if (equate) {
    value = operand.value;
    if (row == nullptr) {
      RecordError(errors, ErrorLetter::kSyntax, OperandsSpan(statement));
    } else if (row->forms[0] == OperandForm::kRn) {  // NAME EQU Rn
      value = RegisterEquateValue(operand.registerNumber);
      registerEquate = true;
    }
    emission.lineAddress = value;
  }

  if (statement.labelName.length == 0) {
    if (equate) RecordError(errors, ErrorLetter::kSyntax);  // an equate needs a name
    return;
  }
  if (CheckReservedWord(statement, errors)) return;
  if (!equate && emission.atTop) {  // no address is there
    RecordError(errors, ErrorLetter::kValue, statement.labelSpan, "beyond FFFFH");
  }
  DefineSymbol(symbols, errors, pass, statement.labelName, kind, value, registerEquate, statement.labelSpan);
}

}  // namespace

void DispatchStatement(Statement& statement, Emission& emission, DirectiveState& directives,
                       const ExpressionScope& scope, std::uint8_t pass) {
  const PatternEntry* row = FindPattern(statement.mnemonic, statement.operands);
  Encoding encoding{statement, emission, directives, scope.errors};
  if (row != nullptr) {
    encoding.forms = row->forms;
    encoding.opcode = row->opcode;
  }
  if (statement.instructionClass == instruction_class::kOrg) {
    // No label, no advance: ORG sets the counter itself.
    if (row == nullptr) {
      RecordError(scope.errors, ErrorLetter::kSyntax, OperandsSpan(statement));
    } else {
      HandleOrg(encoding);
    }
    return;
  }
  DefineLabel(statement, row, emission, scope.symbols, scope.errors, pass);
  if (row == nullptr) {
    RecordError(scope.errors, ErrorLetter::kSyntax, OperandsSpan(statement));
  } else if (row->encoder != nullptr) {
    row->encoder(encoding);
  }
  AdvanceLocation(emission, scope.errors);
}

}  // namespace trevanik
