// encoders.h - one encoder per 8051 instruction class
//
// An encoder reads the operand record, BaseOpcode, LineFlags and the
// location counter from the context, emits through EmitByte and records S
// before emitting anything when the operands do not fit.
#pragma once

namespace trevanik {

struct RunContext;

using Encoder = void (*)(RunContext& ctx);

void EncodeDataByte(RunContext& ctx);        // class 5: the value as one byte
void EncodeOneByte(RunContext& ctx);         // class 11: NOP, RET, MUL ...
void EncodeArithmetic(RunContext& ctx);      // class 12: ADD, ADDC, SUBB
void EncodeLogical(RunContext& ctx);         // class 13: ANL, ORL, XRL
void EncodeIncrement(RunContext& ctx);       // class 14: INC
void EncodeDecrement(RunContext& ctx);       // class 15: DEC
void EncodeClear(RunContext& ctx);           // class 16: CLR
void EncodeComplement(RunContext& ctx);      // class 17: CPL
void EncodeMove(RunContext& ctx);            // class 18: MOV
void EncodeMoveCode(RunContext& ctx);        // class 19: MOVC
void EncodeMoveExternal(RunContext& ctx);    // class 20: MOVX
void EncodeStack(RunContext& ctx);           // class 21: PUSH, POP
void EncodeExchange(RunContext& ctx);        // class 23: XCH
void EncodeExchangeDigit(RunContext& ctx);   // class 24: XCHD
void EncodeSetBit(RunContext& ctx);          // class 25: SETB
void EncodeShortJump(RunContext& ctx);       // class 26: JC, JB, SJMP ...
void EncodeAbsoluteJump(RunContext& ctx);    // class 27: AJMP, ACALL
void EncodeLongJump(RunContext& ctx);        // class 28: LJMP, LCALL, CALL
void EncodeDecrementJump(RunContext& ctx);   // class 29: DJNZ
void EncodeCompareJump(RunContext& ctx);     // class 30: CJNE
void EncodeJumpIndirect(RunContext& ctx);    // class 31, key 10: JMP @A+DPTR
void EncodeJumpLong(RunContext& ctx);        // class 31, key 60: JMP target

}  // namespace trevanik
