// dispatch.cpp - completing a classified statement: register equates, its label, its encoder
#include "codegen/dispatch.h"

#include "codegen/class_pattern_table.h"
#include "codegen/encoders.h"
#include "statement/keyword_tables.h"
#include "symbols/symbol_definition.h"

namespace trevanik {

namespace {

// An expression operand whose value stands for a register becomes it.
void ConvertOperand(std::uint8_t& code, std::uint16_t value, bool fromRegisterEquate) {
  if (StandsForRegister(value, fromRegisterEquate)) {
    code = static_cast<std::uint8_t>(operand_code::kRegister | (value & 0xFF));
  }
}

DefinitionKind KindOf(std::uint8_t instructionClass) {
  switch (instructionClass) {
    case instruction_class::kEquate: return DefinitionKind::kEquate;
    case instruction_class::kSet: return DefinitionKind::kSet;
    case instruction_class::kDb: return DefinitionKind::kDbLabel;
    default: return DefinitionKind::kLabel;
  }
}

// Turns expression operands that hold a register equate's value back into
// R0..R7, for the keys where a register may stand.
void ConvertRegisterEquates(Statement& statement) {
  switch (statement.Key()) {
    case pattern_key::kAExpression:
      ConvertOperand(statement.secondOperandCode, statement.secondOperandValue, statement.secondFromRegisterEquate);
      break;
    case pattern_key::kExpression:
    case pattern_key::kExpressionA:
      ConvertOperand(statement.firstOperandCode, statement.firstOperandValue, statement.firstFromRegisterEquate);
      break;
    case pattern_key::kExpressions:
      ConvertOperand(statement.firstOperandCode, statement.firstOperandValue, statement.firstFromRegisterEquate);
      ConvertOperand(statement.secondOperandCode, statement.secondOperandValue, statement.secondFromRegisterEquate);
      break;
    default:
      break;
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

// Gives the statement's label its value and defines it for the pass.
void DefineLabel(const Statement& statement, Emission& emission, SymbolTable& symbols, ErrorState& errors,
                 std::uint8_t pass) {
  const DefinitionKind kind = KindOf(statement.instructionClass);
  const bool equate = kind == DefinitionKind::kEquate;
  const std::uint8_t key = statement.Key();

  std::uint16_t value = emission.locationCounter;
  bool registerEquate = false;
  if (equate || kind == DefinitionKind::kSet) {
    if (equate && (key & 0x7F) == pattern_key::kRegister) {  // NAME EQU Rn
      value = RegisterEquateValue(RegisterNumber(statement.firstOperandCode));
      registerEquate = true;
    } else {
      value = statement.firstOperandValue;
      if (key != pattern_key::kExpression) RecordError(errors, ErrorLetter::kSyntax);
    }
    emission.lineAddress = value;
  }

  if (statement.labelName.length == 0) {
    if (equate || kind == DefinitionKind::kSet) RecordError(errors, ErrorLetter::kSyntax);  // an equate needs a name
    return;
  }
  if (CheckReservedWord(statement, errors)) return;
  DefineSymbol(symbols, errors, pass, statement.labelName, kind, value, registerEquate, statement.labelSpan);
}

}  // namespace

void DispatchStatement(LineBuffer& line, Statement& statement, Emission& emission, DirectiveState& directives,
                       const ExpressionScope& scope, std::uint8_t pass) {
  ConvertRegisterEquates(statement);
  Encoding encoding{statement, emission, directives, scope.errors};
  if (statement.instructionClass == instruction_class::kOrg) {
    HandleOrg(encoding);  // no label, no advance: ORG sets the counter itself
    return;
  }
  DefineLabel(statement, emission, scope.symbols, scope.errors, pass);
  const PatternEntry* row = FindPattern(statement.instructionClass, statement.Key());
  if (row == nullptr) {
    RecordError(scope.errors, ErrorLetter::kSyntax);
  } else if (row->encoder != nullptr) {
    row->encoder(encoding);
  }
  // CJNE: the encoder has emitted the first two bytes; the target follows.
  if (statement.instructionClass == instruction_class::kCjne && emission.code.count == 2) {
    EncodeCompareTarget(line, statement, emission, scope);
  }
  if (directives.Skipping()) emission.code.Clear();  // conditional assembly off: no bytes
  AdvanceLocation(emission, scope.errors);
}

}  // namespace trevanik
