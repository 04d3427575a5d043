// encoders.h - the encoders of the 8051 instruction forms, one per class and operand pattern
//
// Each encoder is named by the instruction class and the operand form of its
// class pattern row; it tests the prefix marks its form needs, records S
// before emitting anything when they do not fit, and emits through EmitByte.
#pragma once

#include "codegen/encoding.h"
#include "expression/expression.h"
#include "source/line_buffer.h"

namespace trevanik {

void EncodeOneByte(Encoding& e);              // NOP RET ...: (none)  A  C  AB  DPTR
void EncodeAccumulatorRegister(Encoding& e);  // ADD ANL ...: A,Rn  A,@Ri
void EncodeAccumulatorData(Encoding& e);      // ADD ANL ...: A,#data  A,direct
void EncodeLogicalDirectA(Encoding& e);       // ANL ORL XRL: direct,A
void EncodeLogicalDirectData(Encoding& e);    // ANL ORL XRL: direct,#data
void EncodeCarryLogic(Encoding& e);           // ANL ORL: C,bit  C,/bit
void EncodeStepA(Encoding& e);                // INC DEC: A
void EncodeStepRegister(Encoding& e);         // INC DEC: Rn  @Ri
void EncodeStepDirect(Encoding& e);           // INC DEC: direct
void EncodeIncrementDptr(Encoding& e);        // INC: DPTR
void EncodeBitA(Encoding& e);                 // CLR CPL: A
void EncodeBitCarry(Encoding& e);             // CLR CPL SETB: C
void EncodeBitDirect(Encoding& e);            // CLR CPL SETB: bit
void EncodeMoveARegister(Encoding& e);        // MOV A,Rn  A,@Ri
void EncodeMoveRegisterA(Encoding& e);        // MOV Rn,A  @Ri,A
void EncodeMoveAData(Encoding& e);            // MOV A,#data  A,direct
void EncodeMoveRegisterData(Encoding& e);     // MOV Rn,#data  Rn,direct  @Ri,#data  @Ri,direct
void EncodeMoveDirectA(Encoding& e);          // MOV direct,A
void EncodeMoveDirectRegister(Encoding& e);   // MOV direct,Rn  direct,@Ri
void EncodeMoveDirectData(Encoding& e);       // MOV direct,#data  direct,direct
void EncodeMoveCarryBit(Encoding& e);         // MOV C,bit  DPTR,#data16
void EncodeMoveBitCarry(Encoding& e);         // MOV bit,C
void EncodeMoveCode(Encoding& e);             // MOVC A,@A+PC  A,@A+DPTR
void EncodeMoveExternalIndirect(Encoding& e); // MOVX A,@Ri
void EncodeMoveExternalDptr(Encoding& e);     // MOVX A,@DPTR
void EncodeMoveExternalToIndirect(Encoding& e);  // MOVX @Ri,A
void EncodeMoveExternalToDptr(Encoding& e);   // MOVX @DPTR,A
void EncodeStack(Encoding& e);                // PUSH POP: direct
void EncodeExchangeRegister(Encoding& e);     // XCH A,Rn  A,@Ri
void EncodeExchangeDirect(Encoding& e);       // XCH A,direct
void EncodeExchangeDigit(Encoding& e);        // XCHD A,@Ri
void EncodeShortJump(Encoding& e);            // JC JZ SJMP ...: target
void EncodeBitJump(Encoding& e);              // JB JNB JBC ...: bit,target
void EncodeAbsoluteJump(Encoding& e);         // AJMP ACALL: target
void EncodeLongJump(Encoding& e);             // LJMP LCALL CALL: target
void EncodeDecrementRegisterJump(Encoding& e);  // DJNZ Rn,target
void EncodeDecrementDirectJump(Encoding& e);  // DJNZ direct,target
void EncodeCompareA(Encoding& e);             // CJNE A,#data,target  A,direct,target
void EncodeCompareRegister(Encoding& e);      // CJNE Rn,#data,target  @Ri,#data,target
void EncodeJumpIndirect(Encoding& e);         // JMP @A+DPTR (or A)
void EncodeJumpLong(Encoding& e);             // JMP target: always the long jump

// CJNE, once EncodeCompareA or EncodeCompareRegister has emitted the first
// two bytes: writes back the comma that the pre-scan cut, runs the operand
// step again on the target behind it and emits its relative offset. An
// unreadable or missing target records S and gives the byte 00H.
void EncodeCompareTarget(LineBuffer& line, Statement& statement, Emission& emission, const ExpressionScope& scope);

}  // namespace trevanik
