// encoders.cpp - the encoders of the 8051 instruction forms
#include "codegen/encoders.h"

#include <cstddef>
#include <cstdint>

namespace trevanik {

namespace {

constexpr std::uint16_t kBlockMask = 0xF800;  // the 2 KB block of an address

std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

void EmitChecked(Encoding& e, const Operand& operand) {
  EmitByte(e.emission, CheckByte(operand.value, e.errors, operand.span));
}

}  // namespace

void EncodeForms(Encoding& e) {
  const auto& operands = e.statement.operands;
  std::uint16_t length = 1;
  for (const OperandForm form : e.forms) length = static_cast<std::uint16_t>(length + FormOf(form).bytes);

  std::uint8_t opcode = e.opcode;
  for (std::size_t n = 0; n < kMostOperands; ++n) {
    const OperandForm form = e.forms[n];
    if (form == OperandForm::kRn || form == OperandForm::kAtRi) {
      opcode = static_cast<std::uint8_t>(opcode + operands[n].registerNumber);
    } else if (form == OperandForm::kAddr11) {
      const std::uint16_t target = operands[n].value;
      const auto next = static_cast<std::uint16_t>(e.emission.locationCounter + length);
      if ((target & kBlockMask) != (next & kBlockMask) && !e.errors.LineFaulty()) {
        RecordError(e.errors, ErrorLetter::kRange, operands[n].span, ValueText(target) + " is outside the 2 KB block");
      }
      opcode = static_cast<std::uint8_t>(opcode | (((target >> 8) & 0x07) << 5));
    }
  }
  EmitByte(e.emission, opcode);

  for (std::size_t n = 0; n < kMostOperands; ++n) {
    const std::uint16_t value = operands[n].value;
    switch (e.forms[n]) {
      case OperandForm::kDirect:
      case OperandForm::kBit:
      case OperandForm::kNotBit:
      case OperandForm::kData:
        EmitChecked(e, operands[n]);
        break;
      case OperandForm::kData16:
      case OperandForm::kAddr16:
        EmitWord(e.emission, value);
        break;
      case OperandForm::kRel:
        EmitByte(e.emission, RelativeOffset(e.emission, value, length, e.errors, operands[n].span));
        break;
      case OperandForm::kAddr11:
        EmitByte(e.emission, Low(value));
        break;
      default:
        break;  // in the opcode, or no byte
    }
  }
}

void EncodeMoveDirectDirect(Encoding& e) {
  EmitByte(e.emission, e.opcode);
  EmitChecked(e, e.statement.operands[1]);
  EmitChecked(e, e.statement.operands[0]);
}

}  // namespace trevanik
