// terms.cpp - the terms of an expression: numbers, character constants, symbols, bit selection
#include "expression/terms.h"

#include <array>

#include "core/chars.h"

namespace trevanik {

namespace {

constexpr Term kTermError{Term::Kind::kTermError, 0};
constexpr Term kFailure{Term::Kind::kFailure, 0};
constexpr Term TermValue(std::uint16_t value) { return {Term::Kind::kValue, value}; }

struct RadixLetter {
  char letter;
  std::uint8_t radix;
};

// The letter that may end a number, and the radix it gives.
constexpr std::array<RadixLetter, 5> kRadixLetters{{
    {'B',  2},
    {'O',  8},
    {'Q',  8},
    {'D', 10},
    {'H', 16},
}};
constexpr std::uint8_t kDefaultRadix = 10;

// The radix that `letter` (folded) stands for, or 0.
constexpr std::uint8_t SearchRadix(std::uint8_t letter) {
  for (const RadixLetter& entry : kRadixLetters) {
    if (entry.letter == static_cast<char>(letter)) return entry.radix;
  }
  return 0;
}

// The value of a folded digit 0..9 or A..F, or 16 for any other character.
constexpr std::uint8_t SearchDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 16;
}

// For every code: the radix its folded form stands for (or 0), the value
// of its folded form as a digit (or 16), and whether the folded form is
// one of 0..9, A..F, H, O and Q, the characters of a number.
struct NumberCharacter {
  std::uint8_t radix;
  std::uint8_t digit;
  bool ofNumber;
};
constexpr std::array<NumberCharacter, 256> kNumberCharacters = [] {
  std::array<NumberCharacter, 256> characters{};
  for (std::size_t c = 0; c < characters.size(); ++c) {
    const std::uint8_t folded = FoldUpper(static_cast<std::uint8_t>(c));
    const std::uint8_t digit = SearchDigit(folded);
    characters[c] = {SearchRadix(folded), digit, digit < 16 || folded == 'H' || folded == 'O' || folded == 'Q'};
  }
  return characters;
}();

// The radix the letter stands for, folded; 0 when it stands for none.
std::uint8_t RadixOf(std::uint8_t letter) { return kNumberCharacters[letter].radix; }

// The value of the character as a digit, folded; 16 when it is none.
std::uint8_t DigitValue(std::uint8_t c) { return kNumberCharacters[c].digit; }

// Characters whose folded form is 0..9, A..F, H, O or Q.
bool IsNumberCharacter(std::uint8_t c) { return kNumberCharacters[c].ofNumber; }

constexpr std::uint8_t kBitRamStart = 0x20;  // 20H..2FH hold bits 00H..7FH
constexpr std::uint8_t kBitRamEnd = 0x30;    // 30H..7FH: internal RAM without bits
constexpr std::uint8_t kFirstRegister = 0x80;  // the registers: address + bit

// V for the number whose digits run on at `position`, which is larger than
// 16 bits: the number as written is what it is about.
[[gnu::cold, gnu::noinline]] void RecordLongNumber(const LineBuffer& line, std::size_t position, ErrorState& errors) {
  std::size_t start = position;
  while (start > 0 && IsNumberCharacter(line.At(start - 1))) --start;
  std::size_t end = position;
  while (IsNumberCharacter(line.At(end))) ++end;
  RecordError(errors, ErrorLetter::kValue, {start, end},
              {reinterpret_cast<const char*>(line.chars.data()) + start, end - start});
}

// The digits of `radix` from `position` on, in 16 bits: V and the low 16
// bits when the number is larger.
std::uint16_t ReadDigits(const LineBuffer& line, std::size_t& position, std::uint8_t radix, ErrorState& errors) {
  std::uint32_t value = 0;
  for (std::uint8_t digit = DigitValue(line.At(position)); digit < radix;
       digit = DigitValue(line.At(position))) {
    value = value * radix + digit;
    if (value > 0xFFFF) [[unlikely]] {
      RecordLongNumber(line, position, errors);  // kept modulo 65536
      value &= 0xFFFF;
    }
    ++position;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

Term ReadNumber(const LineBuffer& line, std::size_t& position, ErrorState& errors) {
  // 0x1F, 0X1F: hexadecimal digits behind the prefix.
  if (line.At(position) == '0' && FoldUpper(line.At(position + 1)) == 'X' &&
      DigitValue(line.At(position + 2)) < 16) {
    position += 2;
    const std::uint16_t value = ReadDigits(line, position, 16, errors);
    return IsNumberCharacter(line.At(position)) ? kTermError : TermValue(value);
  }

  // The last number character of the run decides the radix.
  std::size_t last = position;
  while (IsNumberCharacter(line.At(last + 1))) ++last;
  const std::uint8_t letterRadix = RadixOf(line.At(last));
  const std::uint8_t radix = letterRadix != 0 ? letterRadix : kDefaultRadix;

  const std::uint16_t value = ReadDigits(line, position, radix, errors);

  // Where the digits stop: the radix letter, optional only for decimal.
  if (RadixOf(line.At(position)) == radix) {
    ++position;
  } else if (radix != kDefaultRadix) {
    return kTermError;
  }
  if (IsNumberCharacter(line.At(position))) return kTermError;
  return TermValue(value);
}

Term ReadCharConstant(const LineBuffer& line, std::size_t& position) {
  const std::uint8_t quote = line.At(position++);  // ' or "
  std::uint16_t value = 0;
  for (int count = 0;; ++count) {
    const std::uint8_t c = line.At(position++);
    if (c == quote) {
      if (line.At(position) != quote) return TermValue(value);  // the closing quote
      ++position;  // the quote doubled stands for one
    }
    if (count == 2) return kTermError;  // a third character
    value = static_cast<std::uint16_t>(value | (c << (8 * count)));
  }
}

Term SymbolTerm(const NameBuffer& name, SymbolTable& symbols, ErrorState& errors, LineSpan written,
                SymbolUses* uses) {
  SymbolData* symbol = symbols.Find(name);
  if (symbol == nullptr || symbol->withdrawn) [[unlikely]] {
    RecordError(errors, ErrorLetter::kUndefined, written, name.View());
    return TermValue(0);
  }
  if (uses != nullptr) uses->push_back({symbol, written});
  symbol->flags &= symbol_flag::kSetMark | symbol_flag::kMultipleMark;  // referenced
  return {Term::Kind::kValue, symbol->value, symbol->registerEquate};
}

Term SelectBit(const LineBuffer& line, std::size_t& position, OperandStack& operands, ErrorState& errors,
               std::size_t expressionStart) {
  const std::size_t dot = position++;
  const Term bit = ReadNumber(line, position, errors);
  if (bit.kind != Term::Kind::kValue) return bit;
  if (bit.value >= 8) {
    RecordError(errors, ErrorLetter::kSyntax, {dot + 1, position},
                {reinterpret_cast<const char*>(line.chars.data()) + dot + 1, position - dot - 1});
    return kFailure;
  }
  if (operands.Empty()) return kTermError;

  const std::uint16_t address = operands.Pop();
  std::uint8_t low = static_cast<std::uint8_t>(address & 0xFF);
  if (low < kBitRamStart) return kTermError;
  if (low < kBitRamEnd) {
    low = static_cast<std::uint8_t>((low - kBitRamStart) * 8 + bit.value);
  } else {
    // Only the registers at multiples of 8 hold bits: any other byte gives
    // V, and the address is still made as the sum, in 8 bits.
    if (low < kFirstRegister || low % 8 != 0) {
      RecordValueError(errors, ErrorLetter::kValue, {expressionStart, position}, address);
    }
    low = static_cast<std::uint8_t>(low + bit.value);
  }
  return TermValue(static_cast<std::uint16_t>((address & 0xFF00) | low));
}

}  // namespace trevanik
