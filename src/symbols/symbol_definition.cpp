// symbol_definition.cpp - labels, EQU, BIT, DATA, SET and register equates across the passes
#include "symbols/symbol_definition.h"

#include "driver/run_context.h"
#include "statement/keyword_tables.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kOneRegister = 0x20;    // PatternKey of Rn alone
constexpr std::uint8_t kOneExpression = 0x60;  // PatternKey of one expression
constexpr std::uint16_t kRegisterEquate = 0x8000;  // + n stands for Rn

// The entry image of the label with value v and no flags; false when the
// statement carries no label.
bool PrepareEntry(const Statement& statement, std::uint16_t value, SymbolData& entry) {
  entry = SymbolData{value, 0x00};
  return statement.labelName.length != 0;
}

}  // namespace

bool CheckReservedWord(RunContext& ctx, const NameBuffer& name) {
  const bool reserved =
      (name.length <= kLongestMnemonic && SearchKeywordTable<2>(kMnemonicTable, name)) ||
      (name.length <= kLongestOperandName && SearchKeywordTable<1>(kOperandNameTable, name));
  if (reserved) RecordError(ctx, 'W');
  return reserved;
}

void DefineLabel(RunContext& ctx) {
  const Statement& statement = ctx.statement;
  const std::uint8_t kind = statement.instructionClass;
  const std::uint8_t key = PatternKey(statement.firstOperandCode, statement.secondOperandCode);
  const bool equate = kind == instruction_class::kEquate;
  const bool set = kind == instruction_class::kSet;

  std::uint16_t value = ctx.emission.locationCounter;
  if (equate || set) {
    if (equate && (key & 0x7F) == kOneRegister) {
      value = static_cast<std::uint16_t>(kRegisterEquate + (statement.firstOperandCode & 0x0F));
    } else {
      value = statement.firstOperandValue;
      if (key != kOneExpression) RecordError(ctx, 'S');
    }
    ctx.emission.lineAddress = value;
  }

  SymbolData entry;
  if (!PrepareEntry(statement, value, entry)) {
    if (equate || set) RecordError(ctx, 'S');  // an equate needs a name
    return;
  }
  if (CheckReservedWord(ctx, statement.labelName)) return;
  if (set) entry.flags |= symbol_flag::kSetMark;

  SymbolData* found = ctx.symbols.Find(statement.labelName);
  const bool firstPass = ctx.driver.passNumber == 1;
  if (found == nullptr) {
    if (firstPass) {
      ctx.symbols.Insert(statement.labelName, entry);
    } else if (kind != instruction_class::kDb) {
      RecordError(ctx, 'P');
    }
    return;
  }

  if (firstPass) {
    if (set && (found->flags & symbol_flag::kSetMark) != 0) {
      found->value = value;  // SET again: pass 1 follows every value too
    } else {
      found->flags |= symbol_flag::kMultipleMark;
    }
    return;
  }

  if ((found->flags & symbol_flag::kMultipleMark) != 0) {
    RecordError(ctx, 'M');
  } else if (set) {
    found->value = value;
  } else if (found->value != value) {
    found->value = value;
    RecordError(ctx, 'P');
  }
}

}  // namespace trevanik
