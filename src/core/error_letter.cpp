// error_letter.cpp - recording the error of a line, with what it is about
#include "core/error_letter.h"

namespace trevanik {

// The first error of a line wins: later ones return before changing letter, span, detail or count,
// until StartLine or ForgetLine clears the letter. Values become detail text through ValueText.
void RecordError(ErrorState& errors, ErrorLetter letter, LineSpan span, std::string_view detail) {
  if (errors.letter != ErrorLetter::kNone) return;
  errors.letter = letter;
  errors.span = span;
  errors.detail.assign(detail);
  ++errors.count;
}

std::string ValueText(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const int digit = (value >> shift) & 0x0F;
    // The last digit is never skipped, so 0 gives 0H; 00A5H gives 0A5H.
    if (!started && digit == 0 && shift > 0) continue;
    if (!started && digit >= 10) text += '0';
    started = true;
    text += kDigits[digit];
  }
  return text + 'H';
}

void RecordValueError(ErrorState& errors, ErrorLetter letter, LineSpan span, std::uint16_t value) {
  if (errors.letter != ErrorLetter::kNone) return;
  RecordError(errors, letter, span, ValueText(value));
}

}  // namespace trevanik
