// encoders.cpp - one encoder per 8051 instruction class
#include "codegen/encoders.h"

#include <cstdint>

#include "codegen/emission.h"
#include "driver/fold_upper.h"
#include "driver/run_context.h"
#include "statement/operands.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kPrefixBits = line_flag::kFirstIndirect | line_flag::kSecondImmediate |
                                     line_flag::kSecondIndirect | line_flag::kSlashOrQuote;

// Opcodes of the instructions that share an encoder but not their bases.
struct StepOpcodes {            // INC, DEC
  std::uint8_t accumulator;     // A
  std::uint8_t indirect;        // @Ri, + i
  std::uint8_t reg;             // Rn, + n
  std::uint8_t direct;          // direct
};
constexpr StepOpcodes kIncrementOpcodes{0x04, 0x06, 0x08, 0x05};
constexpr StepOpcodes kDecrementOpcodes{0x14, 0x16, 0x18, 0x15};
constexpr std::uint8_t kIncrementDptr = 0xA3;

struct BitOpcodes {             // CLR, CPL, SETB
  bool hasAccumulator;          // A is a form of the instruction
  std::uint8_t accumulator;     // A
  std::uint8_t carry;           // C
  std::uint8_t bit;             // bit
  bool testsBitMarks;           // '@' or '/' or a quote on the bit: S
};
constexpr BitOpcodes kClearOpcodes{true, 0xE4, 0xC3, 0xC2, true};
constexpr BitOpcodes kComplementOpcodes{true, 0xF4, 0xB3, 0xB2, true};
constexpr BitOpcodes kSetBitOpcodes{false, 0x00, 0xD3, 0xD2, false};

struct CarryLogicOpcodes {      // ANL and ORL with C
  std::uint8_t base;            // BaseOpcode of the mnemonic
  std::uint8_t bit;             // C,bit
  std::uint8_t notBit;          // C,/bit
};
constexpr CarryLogicOpcodes kCarryLogic[] = {
    // base  C,bit  C,/bit
    {0x50,  0x82,  0xB0},  // ANL
    {0x40,  0x72,  0xA0},  // ORL
};

constexpr std::uint8_t kLongJumpOpcode = 0x02;
constexpr std::uint8_t kJumpIndirectOpcode = 0x73;
constexpr std::uint8_t kMovcPc = 0x83;
constexpr std::uint8_t kMovcDptr = 0x93;

std::uint8_t Key(const Statement& st) {
  return PatternKey(st.firstOperandCode, st.secondOperandCode);
}

std::uint8_t RegisterNumber(std::uint8_t code) { return code & 0x0F; }

std::uint8_t High(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

std::uint8_t Plus(std::uint8_t opcode, std::uint8_t offset) {
  return static_cast<std::uint8_t>(opcode + offset);
}

void Reject(RunContext& ctx) { RecordError(ctx, 'S'); }

// Only R0 and R1 may be written with '@'; S otherwise.
bool CheckIndirect(RunContext& ctx, std::uint8_t code) {
  if (RegisterNumber(code) <= 1) return true;
  Reject(ctx);
  return false;
}

// A,@Ri  A,Rn  A,#data  A,direct - ADD, ADDC, SUBB and the A forms of the
// logical instructions, from their base.
void EncodeAccumulatorSource(RunContext& ctx) {
  const Statement& st = ctx.statement;
  const std::uint8_t base = st.baseOpcode;
  switch (Key(st)) {
    case 0x12:  // A,@Ri  A,Rn
      if (st.Flag(line_flag::kSecondIndirect)) {
        if (!CheckIndirect(ctx, st.secondOperandCode)) return;
        EmitByte(ctx, Plus(base, 6 + RegisterNumber(st.secondOperandCode)));
      } else {
        EmitByte(ctx, Plus(base, 8 + RegisterNumber(st.secondOperandCode)));
      }
      return;
    case 0x16:  // A,#data  A,direct
      EmitByte(ctx, Plus(base, st.Flag(line_flag::kSecondImmediate) ? 4 : 5));
      EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
      return;
    default:
      Reject(ctx);
      return;
  }
}

void EncodeStep(RunContext& ctx, const StepOpcodes& op, bool hasDptr) {
  const Statement& st = ctx.statement;
  switch (Key(st)) {
    case 0x10:  // A
      EmitByte(ctx, op.accumulator);
      return;
    case 0x20:  // @Ri  Rn
      if (st.Flag(line_flag::kFirstIndirect)) {
        if (!CheckIndirect(ctx, st.firstOperandCode)) return;
        EmitByte(ctx, Plus(op.indirect, RegisterNumber(st.firstOperandCode)));
      } else {
        EmitByte(ctx, Plus(op.reg, RegisterNumber(st.firstOperandCode)));
      }
      return;
    case 0x60:  // direct
      if (st.Flag(line_flag::kSlashOrQuote)) return Reject(ctx);
      EmitByte(ctx, op.direct);
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      return;
    case 0x30:  // DPTR (any of C, AB, DPTR)
      if (!hasDptr) return Reject(ctx);
      EmitByte(ctx, kIncrementDptr);
      return;
    default:
      Reject(ctx);
      return;
  }
}

void EncodeBitOperation(RunContext& ctx, const BitOpcodes& op) {
  const Statement& st = ctx.statement;
  switch (Key(st)) {
    case 0x10:  // A
      if (!op.hasAccumulator) return Reject(ctx);
      EmitByte(ctx, op.accumulator);
      return;
    case 0x30:  // C (any of C, AB, DPTR)
      EmitByte(ctx, op.carry);
      return;
    case 0x60:  // bit
      if (op.testsBitMarks &&
          (st.Flag(line_flag::kFirstIndirect) || st.Flag(line_flag::kSlashOrQuote))) {
        return Reject(ctx);
      }
      EmitByte(ctx, op.bit);
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      return;
    default:
      Reject(ctx);
      return;
  }
}

}  // namespace

// value - the one byte of a data item
void EncodeDataByte(RunContext& ctx) {
  EmitByte(ctx, CheckByte(ctx, ctx.statement.firstOperandValue));
}

// (none)  A  C  AB  DPTR - the opcode alone
void EncodeOneByte(RunContext& ctx) { EmitByte(ctx, ctx.statement.baseOpcode); }

// A,@Ri  A,Rn  A,#data  A,direct
void EncodeArithmetic(RunContext& ctx) { EncodeAccumulatorSource(ctx); }

void EncodeLogical(RunContext& ctx) {
  const Statement& st = ctx.statement;
  const std::uint8_t base = st.baseOpcode;
  switch (Key(st)) {
    case 0x12:  // A,@Ri  A,Rn
    case 0x16:  // A,#data  A,direct
      EncodeAccumulatorSource(ctx);
      return;
    case 0x61:  // direct,A
      if (st.Flag(line_flag::kSlashOrQuote)) return Reject(ctx);
      EmitByte(ctx, Plus(base, 2));
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      return;
    case 0x66:  // direct,#data
      if (!st.Flag(line_flag::kSecondImmediate)) return Reject(ctx);
      EmitByte(ctx, Plus(base, 3));
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
      return;
    case 0x36:  // C,bit  C,/bit (ANL and ORL only)
      for (const CarryLogicOpcodes& row : kCarryLogic) {
        if (row.base != base) continue;
        EmitByte(ctx, st.Flag(line_flag::kSlashOrQuote) ? row.notBit : row.bit);
        EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
        return;
      }
      Reject(ctx);
      return;
    default:
      Reject(ctx);
      return;
  }
}

// A  @Ri  Rn  direct  DPTR
void EncodeIncrement(RunContext& ctx) { EncodeStep(ctx, kIncrementOpcodes, true); }

// A  @Ri  Rn  direct
void EncodeDecrement(RunContext& ctx) { EncodeStep(ctx, kDecrementOpcodes, false); }

// A  C  bit
void EncodeClear(RunContext& ctx) { EncodeBitOperation(ctx, kClearOpcodes); }

// A  C  bit
void EncodeComplement(RunContext& ctx) { EncodeBitOperation(ctx, kComplementOpcodes); }

// C  bit
void EncodeSetBit(RunContext& ctx) { EncodeBitOperation(ctx, kSetBitOpcodes); }

void EncodeMove(RunContext& ctx) {
  const Statement& st = ctx.statement;
  const std::uint8_t first = RegisterNumber(st.firstOperandCode);
  const std::uint8_t second = RegisterNumber(st.secondOperandCode);
  const bool firstIndirect = st.Flag(line_flag::kFirstIndirect);
  const bool secondIndirect = st.Flag(line_flag::kSecondIndirect);
  const bool immediate = st.Flag(line_flag::kSecondImmediate);
  switch (Key(st)) {
    case 0x12:  // A,@Ri  A,Rn
      if (secondIndirect && !CheckIndirect(ctx, st.secondOperandCode)) return;
      EmitByte(ctx, Plus(secondIndirect ? 0xE6 : 0xE8, second));
      return;
    case 0x21:  // @Ri,A  Rn,A
      if (firstIndirect && !CheckIndirect(ctx, st.firstOperandCode)) return;
      EmitByte(ctx, Plus(firstIndirect ? 0xF6 : 0xF8, first));
      return;
    case 0x16:  // A,#data  A,direct
      EmitByte(ctx, immediate ? 0x74 : 0xE5);
      EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
      return;
    case 0x26: {  // @Ri,#data  @Ri,direct  Rn,#data  Rn,direct
      if (firstIndirect && !CheckIndirect(ctx, st.firstOperandCode)) return;
      const std::uint8_t opcode = firstIndirect ? (immediate ? 0x76 : 0xA6)
                                                : (immediate ? 0x78 : 0xA8);
      EmitByte(ctx, Plus(opcode, first));
      EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
      return;
    }
    case 0x61:  // direct,A
      if (st.Flag(line_flag::kSlashOrQuote)) return Reject(ctx);
      EmitByte(ctx, 0xF5);
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      return;
    case 0x62:  // direct,@Ri  direct,Rn
      if (secondIndirect && !CheckIndirect(ctx, st.secondOperandCode)) return;
      EmitByte(ctx, Plus(secondIndirect ? 0x86 : 0x88, second));
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      return;
    case 0x66:  // direct,#data  direct,direct (source byte first)
      if (st.Flag(line_flag::kSlashOrQuote)) return Reject(ctx);
      if (immediate) {
        EmitByte(ctx, 0x75);
        EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
        EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
      } else {
        EmitByte(ctx, 0x85);
        EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
        EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      }
      return;
    case 0x36:  // DPTR,#data16  C,bit (told apart by the '#' alone)
      if (immediate) {
        EmitByte(ctx, 0x90);
        EmitWord(ctx, st.secondOperandValue);
      } else {
        EmitByte(ctx, 0xA2);
        EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
      }
      return;
    case 0x63:  // bit,C
      EmitByte(ctx, 0x92);
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      return;
    default:
      Reject(ctx);
      return;
  }
}

// A,@A+PC  A,@A+DPTR - the text behind the cut comma is read here
void EncodeMoveCode(RunContext& ctx) {
  Statement& st = ctx.statement;
  if (st.cutPosition == kNoCut) return;  // the pre-scan has recorded S
  const std::size_t comma = st.cutPosition;
  RestoreCut(ctx);
  const auto& text = ctx.source.line.chars;
  std::size_t p = comma + 1;
  if (text[p] != '@' || FoldUpper(text[p + 1]) != 'A' || text[p + 2] != '+') return Reject(ctx);
  p += 3;
  const std::uint8_t c = FoldUpper(text[p]);
  if (c == 'P' && FoldUpper(text[p + 1]) == 'C') {
    EmitByte(ctx, kMovcPc);
  } else if (c == 'D' && FoldUpper(text[p + 1]) == 'P' && FoldUpper(text[p + 2]) == 'T') {
    EmitByte(ctx, kMovcDptr);
  } else {
    Reject(ctx);
  }
}

void EncodeMoveExternal(RunContext& ctx) {
  const Statement& st = ctx.statement;
  switch (Key(st)) {
    case 0x12:  // A,@Ri
      if (!st.Flag(line_flag::kSecondIndirect)) return Reject(ctx);
      if (!CheckIndirect(ctx, st.secondOperandCode)) return;
      EmitByte(ctx, Plus(0xE2, RegisterNumber(st.secondOperandCode)));
      return;
    case 0x13:  // A,@DPTR
      if (!st.Flag(line_flag::kSecondIndirect)) return Reject(ctx);
      EmitByte(ctx, 0xE0);
      return;
    case 0x21:  // @Ri,A
      if (!st.Flag(line_flag::kFirstIndirect)) return Reject(ctx);
      if (!CheckIndirect(ctx, st.firstOperandCode)) return;
      EmitByte(ctx, Plus(0xF2, RegisterNumber(st.firstOperandCode)));
      return;
    case 0x31:  // @DPTR,A
      if (!st.Flag(line_flag::kFirstIndirect)) return Reject(ctx);
      EmitByte(ctx, 0xF0);
      return;
    default:
      Reject(ctx);
      return;
  }
}

// direct
void EncodeStack(RunContext& ctx) {
  EmitByte(ctx, ctx.statement.baseOpcode);
  EmitByte(ctx, CheckByte(ctx, ctx.statement.firstOperandValue));
}

void EncodeExchange(RunContext& ctx) {
  const Statement& st = ctx.statement;
  switch (Key(st)) {
    case 0x12:  // A,@Ri  A,Rn
      if (st.Flag(line_flag::kSecondIndirect)) {
        if (!CheckIndirect(ctx, st.secondOperandCode)) return;
        EmitByte(ctx, Plus(0xC6, RegisterNumber(st.secondOperandCode)));
      } else {
        EmitByte(ctx, Plus(0xC8, RegisterNumber(st.secondOperandCode)));
      }
      return;
    case 0x16:  // A,direct (a '#' is ignored)
      EmitByte(ctx, 0xC5);
      EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));
      return;
    default:
      Reject(ctx);
      return;
  }
}

// A,@Ri
void EncodeExchangeDigit(RunContext& ctx) {
  const Statement& st = ctx.statement;
  if (Key(st) != 0x12 || !st.Flag(line_flag::kSecondIndirect)) return Reject(ctx);
  if (!CheckIndirect(ctx, st.secondOperandCode)) return;
  EmitByte(ctx, Plus(0xD6, RegisterNumber(st.secondOperandCode)));
}

void EncodeShortJump(RunContext& ctx) {
  const Statement& st = ctx.statement;
  switch (Key(st)) {
    case 0x60:  // target
      EmitByte(ctx, st.baseOpcode);
      EmitByte(ctx, RelativeOffset(ctx, st.firstOperandValue, 2));
      return;
    case 0x66:  // bit,target
      EmitByte(ctx, st.baseOpcode);
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      EmitByte(ctx, RelativeOffset(ctx, st.secondOperandValue, 3));
      return;
    default:
      Reject(ctx);
      return;
  }
}

// target - within the 2 KB block of the next instruction, else R
void EncodeAbsoluteJump(RunContext& ctx) {
  const Statement& st = ctx.statement;
  const std::uint16_t target = st.firstOperandValue;
  const std::uint16_t next = static_cast<std::uint16_t>(ctx.emission.locationCounter + 2);
  if ((target & 0xF800) != (next & 0xF800)) RecordError(ctx, 'R');
  EmitByte(ctx, static_cast<std::uint8_t>(st.baseOpcode | ((High(target) & 0x07) << 5)));
  EmitByte(ctx, Low(target));
}

// target
void EncodeLongJump(RunContext& ctx) {
  EmitByte(ctx, ctx.statement.baseOpcode);
  EmitWord(ctx, ctx.statement.firstOperandValue);
}

void EncodeDecrementJump(RunContext& ctx) {
  const Statement& st = ctx.statement;
  switch (Key(st)) {
    case 0x26:  // Rn,target (a '@' is ignored)
      EmitByte(ctx, Plus(0xD8, RegisterNumber(st.firstOperandCode)));
      EmitByte(ctx, RelativeOffset(ctx, st.secondOperandValue, 2));
      return;
    case 0x66:  // direct,target
      EmitByte(ctx, 0xD5);
      EmitByte(ctx, CheckByte(ctx, st.firstOperandValue));
      EmitByte(ctx, RelativeOffset(ctx, st.secondOperandValue, 3));
      return;
    default:
      Reject(ctx);
      return;
  }
}

// A,#data,target  A,direct,target  @Ri,#data,target  Rn,#data,target
// The target stands behind the comma that the pre-scan cut; it is read with
// a second run of the operand step once the first two bytes are out.
void EncodeCompareJump(RunContext& ctx) {
  Statement& st = ctx.statement;
  if (st.cutPosition == kNoCut) return;  // fewer than three operands: S already
  const std::size_t comma = st.cutPosition;
  RestoreCut(ctx);

  std::uint8_t opcode = 0;
  switch (Key(st)) {
    case 0x16:  // A,#data  A,direct
      opcode = st.Flag(line_flag::kSecondImmediate) ? 0xB4 : 0xB5;
      break;
    case 0x26:  // @Ri,#data  Rn,#data (a '#' is not needed)
      if (st.Flag(line_flag::kFirstIndirect)) {
        if (!CheckIndirect(ctx, st.firstOperandCode)) return;
        opcode = Plus(0xB6, RegisterNumber(st.firstOperandCode));
      } else {
        opcode = Plus(0xB8, RegisterNumber(st.firstOperandCode));
      }
      break;
    default:
      return Reject(ctx);
  }
  EmitByte(ctx, opcode);
  EmitByte(ctx, CheckByte(ctx, st.secondOperandValue));

  // The third operand becomes the first of a fresh operand record.
  st.parsePosition = comma + 1;
  st.lineFlags &= static_cast<std::uint8_t>(~kPrefixBits);
  st.firstOperandCode = st.secondOperandCode = 0;
  st.firstOperandValue = st.secondOperandValue = 0;
  const std::size_t text = SkipBlanks(ctx.source.line, st.parsePosition);
  const std::uint8_t c = ctx.source.line.chars[text];
  if (c == kCarriageReturn || c == ';') {  // no target written
    Reject(ctx);
    EmitByte(ctx, 0x00);
    return;
  }
  if (!ParseOperands(ctx)) {
    EmitByte(ctx, 0x00);
    return;
  }
  if ((st.firstOperandCode & 0xF0) != operand_code::kExpression &&
      st.firstOperandCode != operand_code::kNone) {  // a register is no target
    Reject(ctx);
    EmitByte(ctx, 0x00);
    return;
  }
  EmitByte(ctx, RelativeOffset(ctx, st.firstOperandValue, 3));
}

// @A+DPTR, or A alone: the '+' cut by the pre-scan goes back
void EncodeJumpIndirect(RunContext& ctx) {  // the '+' comes back at the end of the statement
  EmitByte(ctx, kJumpIndirectOpcode);
}

// target - always the long jump
void EncodeJumpLong(RunContext& ctx) {
  EmitByte(ctx, kLongJumpOpcode);
  EmitWord(ctx, ctx.statement.firstOperandValue);
}

}  // namespace trevanik
