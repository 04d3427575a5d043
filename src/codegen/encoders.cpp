// encoders.cpp - the encoders of the 8051 instruction forms
#include "codegen/encoders.h"

#include <cstddef>
#include <cstdint>

namespace trevanik {

namespace {

constexpr std::uint16_t kBlockMask = 0xF800;  // the 2 KB block of an address

std::uint8_t Low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// The errors of an operand: V for a value that is no byte, R for a relative
// target too far, R for an AJMP or ACALL target outside the 2 KB block of
// the next instruction. Out of the way of the encoder.
[[gnu::cold, gnu::noinline]] void RejectNoByte(Encoding& e, std::size_t n) {
  RecordNoByte(e.errors, e.statement.operands[n].span, e.statement.operands[n].value);
}
[[gnu::cold, gnu::noinline]] void RejectTooFar(Encoding& e, std::size_t n, std::uint16_t distance) {
  RecordTooFar(e.errors, e.statement.operands[n].span, distance);
}
[[gnu::cold, gnu::noinline]] void RejectOutsideTheBlock(Encoding& e, std::size_t n) {
  if (e.errors.LineFaulty()) return;
  const Operand& target = e.statement.operands[n];
  RecordError(e.errors, ErrorLetter::kRange, target.span, ValueText(target.value) + " is outside the 2 KB block");
}

// The low byte of operand n, V when its value is no byte.
void EmitChecked(Encoding& e, std::size_t n) {
  const std::uint16_t value = e.statement.operands[n].value;
  if (!IsByte(value)) [[unlikely]] RejectNoByte(e, n);
  EmitByte(e.emission, Low(value));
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
      if ((target & kBlockMask) != (next & kBlockMask)) [[unlikely]] RejectOutsideTheBlock(e, n);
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
        EmitChecked(e, n);
        break;
      case OperandForm::kData16:
      case OperandForm::kAddr16:
        EmitWord(e.emission, value);
        break;
      case OperandForm::kRel: {
        const std::uint16_t distance = DistanceTo(e.emission, value, length);
        if (!IsShortDistance(distance)) [[unlikely]] RejectTooFar(e, n, distance);
        EmitByte(e.emission, Low(distance));
        break;
      }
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
  EmitChecked(e, 1);
  EmitChecked(e, 0);
}

}  // namespace trevanik
