// encoders.h - the encoders of the 8051 instruction forms
//
// An encoder runs for the class pattern row whose forms take the
// statement's operands, so it tests no operand: what it emits follows from
// the row's opcode and forms alone.
#pragma once

#include "codegen/encoding.h"

namespace trevanik {

// The row's opcode, plus the register number of an Rn or @Ri operand, plus
// the block bits of an addr11 target; then, operand by operand, a byte for
// direct, bit, /bit and #data (V outside -256..255), a word for #data16 and
// addr16 (high byte first), the distance to a rel target from the next
// instruction (R beyond -128..+127) and the low byte of an addr11 target (R
// outside the 2 KB block of the next instruction).
void EncodeForms(Encoding& e);

// MOV direct,direct: 85H, then the source (the second operand) before the
// destination, as the 8051 reads them.
void EncodeMoveDirectDirect(Encoding& e);

}  // namespace trevanik
