// encoders.cpp - the encoders of the 8051 instruction forms, one per class and operand pattern
#include "codegen/encoders.h"

#include <cstdint>

#include "core/chars.h"
#include "statement/keyword_tables.h"
#include "statement/operands.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

// Opcodes of the instructions that share an encoder but not their bases.
struct StepOpcodes {         // INC, DEC
  std::uint8_t accumulator;  // A
  std::uint8_t indirect;     // @Ri, + i
  std::uint8_t reg;          // Rn, + n
  std::uint8_t direct;       // direct
};
constexpr StepOpcodes kIncrementOpcodes{0x04, 0x06, 0x08, 0x05};
constexpr StepOpcodes kDecrementOpcodes{0x14, 0x16, 0x18, 0x15};
constexpr std::uint8_t kIncrementDptr = 0xA3;

struct BitOpcodes {          // CLR, CPL, SETB
  std::uint8_t accumulator;  // A (SETB has no such form)
  std::uint8_t carry;        // C
  std::uint8_t bit;          // bit
  bool testsBitMarks;        // '@' or '/' (or a quote) on the bit: S
};
constexpr BitOpcodes kClearOpcodes{0xE4, 0xC3, 0xC2, true};
constexpr BitOpcodes kComplementOpcodes{0xF4, 0xB3, 0xB2, true};
constexpr BitOpcodes kSetBitOpcodes{0x00, 0xD3, 0xD2, false};

struct CarryLogicOpcodes {   // ANL and ORL with C
  std::uint8_t base;         // BaseOpcode of the mnemonic
  std::uint8_t bit;          // C,bit
  std::uint8_t notBit;       // C,/bit
};
constexpr CarryLogicOpcodes kCarryLogic[] = {
    // base  C,bit  C,/bit
    {0x50,  0x82,  0xB0},  // ANL
    {0x40,  0x72,  0xA0},  // ORL
};

constexpr std::uint8_t kLongJumpOpcode = 0x02;
constexpr std::uint8_t kJumpIndirectOpcode = 0x73;

std::uint8_t High(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

std::uint8_t Plus(std::uint8_t opcode, std::uint8_t offset) { return static_cast<std::uint8_t>(opcode + offset); }

void Reject(Encoding& e) { RecordError(e.errors, ErrorLetter::kSyntax); }

bool Marked(const Encoding& e, std::uint8_t mark) { return e.statement.Flag(mark); }

// The opcode of a register operand `code`: `indirect` + i when written with
// '@' (only R0 and R1 may be: S otherwise, and nothing), else `direct` + n.
// Answers false when it rejected the operand.
bool EmitRegisterForm(Encoding& e, std::uint8_t code, bool indirect, std::uint8_t indirectOpcode,
                      std::uint8_t registerOpcode) {
  const std::uint8_t n = RegisterNumber(code);
  if (indirect && n > 1) {
    Reject(e);
    return false;
  }
  EmitByte(e.emission, Plus(indirect ? indirectOpcode : registerOpcode, n));
  return true;
}

// A form written with '@' (the `mark`, else S): the opcode, for @Ri plus i
// (`registerCode`, of R0 or R1 only), for @DPTR alone (`registerCode` null).
void EmitNeedingIndirect(Encoding& e, std::uint8_t mark, std::uint8_t opcode, const std::uint8_t* registerCode) {
  if (!Marked(e, mark)) return Reject(e);
  if (registerCode == nullptr) {
    EmitByte(e.emission, opcode);
  } else {
    EmitRegisterForm(e, *registerCode, true, opcode, opcode);
  }
}

void EmitChecked(Encoding& e, std::uint16_t value) { EmitByte(e.emission, CheckByte(value, e.errors)); }

void EmitRelative(Encoding& e, std::uint16_t target, std::uint16_t length) {
  EmitByte(e.emission, RelativeOffset(e.emission, target, length, e.errors));
}

const StepOpcodes& StepOf(const Encoding& e) {
  return e.statement.instructionClass == instruction_class::kInc ? kIncrementOpcodes : kDecrementOpcodes;
}

const BitOpcodes& BitOf(const Encoding& e) {
  switch (e.statement.instructionClass) {
    case instruction_class::kClr: return kClearOpcodes;
    case instruction_class::kCpl: return kComplementOpcodes;
    default: return kSetBitOpcodes;
  }
}

}  // namespace

void EncodeOneByte(Encoding& e) { EmitByte(e.emission, e.statement.baseOpcode); }

// A,@Ri: base+6+i  A,Rn: base+8+n
void EncodeAccumulatorRegister(Encoding& e) {
  const std::uint8_t base = e.statement.baseOpcode;
  EmitRegisterForm(e, e.statement.secondOperandCode, Marked(e, line_flag::kSecondIndirect), Plus(base, 6),
                   Plus(base, 8));
}

// A,#data: base+4  A,direct: base+5
void EncodeAccumulatorData(Encoding& e) {
  EmitByte(e.emission, Plus(e.statement.baseOpcode, Marked(e, line_flag::kSecondImmediate) ? 4 : 5));
  EmitChecked(e, e.statement.secondOperandValue);
}

// direct,A: base+2
void EncodeLogicalDirectA(Encoding& e) {
  if (Marked(e, line_flag::kSlash)) return Reject(e);
  EmitByte(e.emission, Plus(e.statement.baseOpcode, 2));
  EmitChecked(e, e.statement.firstOperandValue);
}

// direct,#data: base+3; the '#' is needed
void EncodeLogicalDirectData(Encoding& e) {
  if (!Marked(e, line_flag::kSecondImmediate)) return Reject(e);
  EmitByte(e.emission, Plus(e.statement.baseOpcode, 3));
  EmitChecked(e, e.statement.firstOperandValue);
  EmitChecked(e, e.statement.secondOperandValue);
}

// C,bit  C,/bit - ANL and ORL only
void EncodeCarryLogic(Encoding& e) {
  for (const CarryLogicOpcodes& row : kCarryLogic) {
    if (row.base != e.statement.baseOpcode) continue;
    EmitByte(e.emission, Marked(e, line_flag::kSlash) ? row.notBit : row.bit);
    EmitChecked(e, e.statement.secondOperandValue);
    return;
  }
  Reject(e);
}

void EncodeStepA(Encoding& e) { EmitByte(e.emission, StepOf(e).accumulator); }

void EncodeStepRegister(Encoding& e) {
  EmitRegisterForm(e, e.statement.firstOperandCode, Marked(e, line_flag::kFirstIndirect), StepOf(e).indirect,
                   StepOf(e).reg);
}

void EncodeStepDirect(Encoding& e) {
  if (Marked(e, line_flag::kSlash)) return Reject(e);
  EmitByte(e.emission, StepOf(e).direct);
  EmitChecked(e, e.statement.firstOperandValue);
}

// DPTR (any of C, AB, DPTR)
void EncodeIncrementDptr(Encoding& e) { EmitByte(e.emission, kIncrementDptr); }

void EncodeBitA(Encoding& e) { EmitByte(e.emission, BitOf(e).accumulator); }

// C (any of C, AB, DPTR)
void EncodeBitCarry(Encoding& e) { EmitByte(e.emission, BitOf(e).carry); }

void EncodeBitDirect(Encoding& e) {
  const BitOpcodes& op = BitOf(e);
  if (op.testsBitMarks && (Marked(e, line_flag::kFirstIndirect) || Marked(e, line_flag::kSlash))) {
    return Reject(e);
  }
  EmitByte(e.emission, op.bit);
  EmitChecked(e, e.statement.firstOperandValue);
}

// A,@Ri: E6H+i  A,Rn: E8H+n
void EncodeMoveARegister(Encoding& e) {
  EmitRegisterForm(e, e.statement.secondOperandCode, Marked(e, line_flag::kSecondIndirect), 0xE6, 0xE8);
}

// @Ri,A: F6H+i  Rn,A: F8H+n
void EncodeMoveRegisterA(Encoding& e) {
  EmitRegisterForm(e, e.statement.firstOperandCode, Marked(e, line_flag::kFirstIndirect), 0xF6, 0xF8);
}

// A,#data: 74H  A,direct: E5H
void EncodeMoveAData(Encoding& e) {
  EmitByte(e.emission, Marked(e, line_flag::kSecondImmediate) ? 0x74 : 0xE5);
  EmitChecked(e, e.statement.secondOperandValue);
}

// @Ri,#data: 76H+i  @Ri,direct: A6H+i  Rn,#data: 78H+n  Rn,direct: A8H+n
void EncodeMoveRegisterData(Encoding& e) {
  const bool immediate = Marked(e, line_flag::kSecondImmediate);
  if (!EmitRegisterForm(e, e.statement.firstOperandCode, Marked(e, line_flag::kFirstIndirect),
                        immediate ? 0x76 : 0xA6, immediate ? 0x78 : 0xA8)) {
    return;
  }
  EmitChecked(e, e.statement.secondOperandValue);
}

// direct,A: F5H
void EncodeMoveDirectA(Encoding& e) {
  if (Marked(e, line_flag::kSlash)) return Reject(e);
  EmitByte(e.emission, 0xF5);
  EmitChecked(e, e.statement.firstOperandValue);
}

// direct,@Ri: 86H+i  direct,Rn: 88H+n
void EncodeMoveDirectRegister(Encoding& e) {
  if (!EmitRegisterForm(e, e.statement.secondOperandCode, Marked(e, line_flag::kSecondIndirect), 0x86, 0x88)) {
    return;
  }
  EmitChecked(e, e.statement.firstOperandValue);
}

// direct,#data: 75H, destination, data  direct,direct: 85H, source, destination
void EncodeMoveDirectData(Encoding& e) {
  if (Marked(e, line_flag::kSlash)) return Reject(e);
  const Statement& st = e.statement;
  if (Marked(e, line_flag::kSecondImmediate)) {
    EmitByte(e.emission, 0x75);
    EmitChecked(e, st.firstOperandValue);
    EmitChecked(e, st.secondOperandValue);
  } else {
    EmitByte(e.emission, 0x85);
    EmitChecked(e, st.secondOperandValue);
    EmitChecked(e, st.firstOperandValue);
  }
}

// DPTR,#data16: 90H  C,bit: A2H (told apart by the '#' alone)
void EncodeMoveCarryBit(Encoding& e) {
  if (Marked(e, line_flag::kSecondImmediate)) {
    EmitByte(e.emission, 0x90);
    EmitWord(e.emission, e.statement.secondOperandValue);
  } else {
    EmitByte(e.emission, 0xA2);
    EmitChecked(e, e.statement.secondOperandValue);
  }
}

// bit,C: 92H
void EncodeMoveBitCarry(Encoding& e) {
  EmitByte(e.emission, 0x92);
  EmitChecked(e, e.statement.firstOperandValue);
}

// A,@A+PC  A,@A+DPTR - the pre-scan has read what stands behind the comma
void EncodeMoveCode(Encoding& e) {
  if (e.statement.cutPosition == kNoCut) return;  // the pre-scan has recorded S
  if (e.statement.movcOpcode == 0) return Reject(e);
  EmitByte(e.emission, e.statement.movcOpcode);
}

// A,@Ri: E2H+i, the '@' needed
void EncodeMoveExternalIndirect(Encoding& e) {
  EmitNeedingIndirect(e, line_flag::kSecondIndirect, 0xE2, &e.statement.secondOperandCode);
}

// A,@DPTR: E0H, the '@' needed
void EncodeMoveExternalDptr(Encoding& e) { EmitNeedingIndirect(e, line_flag::kSecondIndirect, 0xE0, nullptr); }

// @Ri,A: F2H+i, the '@' needed
void EncodeMoveExternalToIndirect(Encoding& e) {
  EmitNeedingIndirect(e, line_flag::kFirstIndirect, 0xF2, &e.statement.firstOperandCode);
}

// @DPTR,A: F0H, the '@' needed
void EncodeMoveExternalToDptr(Encoding& e) { EmitNeedingIndirect(e, line_flag::kFirstIndirect, 0xF0, nullptr); }

// direct: base
void EncodeStack(Encoding& e) {
  EmitByte(e.emission, e.statement.baseOpcode);
  EmitChecked(e, e.statement.firstOperandValue);
}

// A,@Ri: C6H+i  A,Rn: C8H+n
void EncodeExchangeRegister(Encoding& e) {
  EmitRegisterForm(e, e.statement.secondOperandCode, Marked(e, line_flag::kSecondIndirect), 0xC6, 0xC8);
}

// A,direct: C5H (a '#' is ignored)
void EncodeExchangeDirect(Encoding& e) {
  EmitByte(e.emission, 0xC5);
  EmitChecked(e, e.statement.secondOperandValue);
}

// A,@Ri: D6H+i, the '@' needed
void EncodeExchangeDigit(Encoding& e) {
  EmitNeedingIndirect(e, line_flag::kSecondIndirect, 0xD6, &e.statement.secondOperandCode);
}

// target: base, relative offset
void EncodeShortJump(Encoding& e) {
  EmitByte(e.emission, e.statement.baseOpcode);
  EmitRelative(e, e.statement.firstOperandValue, 2);
}

// bit,target: base, bit, relative offset
void EncodeBitJump(Encoding& e) {
  EmitByte(e.emission, e.statement.baseOpcode);
  EmitChecked(e, e.statement.firstOperandValue);
  EmitRelative(e, e.statement.secondOperandValue, 3);
}

// target - within the 2 KB block of the next instruction, else R
void EncodeAbsoluteJump(Encoding& e) {
  const std::uint16_t target = e.statement.firstOperandValue;
  const std::uint16_t next = static_cast<std::uint16_t>(e.emission.locationCounter + 2);
  if ((target & 0xF800) != (next & 0xF800) && !e.errors.LineFaulty()) {
    RecordError(e.errors, ErrorLetter::kRange, {}, ValueText(target) + " is outside the 2 KB block");
  }
  EmitByte(e.emission, static_cast<std::uint8_t>(e.statement.baseOpcode | ((High(target) & 0x07) << 5)));
  EmitByte(e.emission, Low(target));
}

// target: base, address
void EncodeLongJump(Encoding& e) {
  EmitByte(e.emission, e.statement.baseOpcode);
  EmitWord(e.emission, e.statement.firstOperandValue);
}

// Rn,target: D8H+n (a '@' is ignored)
void EncodeDecrementRegisterJump(Encoding& e) {
  EmitByte(e.emission, Plus(0xD8, RegisterNumber(e.statement.firstOperandCode)));
  EmitRelative(e, e.statement.secondOperandValue, 2);
}

// direct,target: D5H
void EncodeDecrementDirectJump(Encoding& e) {
  EmitByte(e.emission, 0xD5);
  EmitChecked(e, e.statement.firstOperandValue);
  EmitRelative(e, e.statement.secondOperandValue, 3);
}

// A,#data: B4H  A,direct: B5H - then the target (EncodeCompareTarget)
void EncodeCompareA(Encoding& e) {
  if (e.statement.cutPosition == kNoCut) return;  // fewer than three operands: S already
  EmitByte(e.emission, Marked(e, line_flag::kSecondImmediate) ? 0xB4 : 0xB5);
  EmitChecked(e, e.statement.secondOperandValue);
}

// @Ri,#data: B6H+i  Rn,#data: B8H+n (a '#' is not needed) - then the target
void EncodeCompareRegister(Encoding& e) {
  if (e.statement.cutPosition == kNoCut) return;  // fewer than three operands: S already
  if (!EmitRegisterForm(e, e.statement.firstOperandCode, Marked(e, line_flag::kFirstIndirect), 0xB6, 0xB8)) {
    return;
  }
  EmitChecked(e, e.statement.secondOperandValue);
}

// @A+DPTR, or A alone: the '+' cut by the pre-scan comes back at the end of
// the statement
void EncodeJumpIndirect(Encoding& e) { EmitByte(e.emission, kJumpIndirectOpcode); }

// target - always the long jump
void EncodeJumpLong(Encoding& e) {
  EmitByte(e.emission, kLongJumpOpcode);
  EmitWord(e.emission, e.statement.firstOperandValue);
}

void EncodeCompareTarget(LineBuffer& line, Statement& statement, Emission& emission, const ExpressionScope& scope) {
  const std::size_t comma = statement.cutPosition;
  RestoreCut(line, statement);

  // The third operand becomes the first of a fresh operand record.
  statement.parsePosition = comma + 1;
  statement.ClearOperands();
  const std::uint8_t c = line.chars[SkipBlanks(line, statement.parsePosition)];
  if (c == kCarriageReturn || c == ';') {  // no target written
    RecordError(scope.errors, ErrorLetter::kSyntax);
    EmitByte(emission, 0x00);
    return;
  }
  if (!ParseOperands(line, statement, scope)) {
    EmitByte(emission, 0x00);
    return;
  }
  const std::uint8_t type = statement.firstOperandCode & operand_code::kTypeMask;
  if (type != operand_code::kExpression && statement.firstOperandCode != operand_code::kNone) {
    RecordError(scope.errors, ErrorLetter::kSyntax);  // a register is no target
    EmitByte(emission, 0x00);
    return;
  }
  EmitByte(emission, RelativeOffset(emission, statement.firstOperandValue, 3, scope.errors));
}

}  // namespace trevanik
