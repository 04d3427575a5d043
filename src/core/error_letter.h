// error_letter.h - the error letters of a line, their messages, and RecordError
//
// Faults in the source are never returned or raised: the step that finds one
// records its letter with RecordError and answers whether the line goes on.
// Every step of the line path that can fail answers a bool: true to go on,
// false when the line (or the statement) is complete, its letter recorded.
// A step after which the line always goes on (an encoder, the items of DB
// and DW: they record their letters and the statement is still completed)
// answers nothing. Nothing on the line path throws: the failures of the
// host (a read, an output) are states that the pass engine looks at.
// A recorded error keeps what it is about: a span of the line (positions in
// the line as the reader delivered it) and a short detail, such as the name
// that is undefined or the value out of range.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevanik {

// ORDER ERROR LETTERS: kErrorLetters has one row per enumerator, in order.
enum class ErrorLetter : std::uint8_t {
  kNone,                 // the line carries no error
  kArithmeticOverflow,   // A
  kBrackets,             // B
  kIllegalCharacter,     // I
  kMultipleDefinition,   // M
  kStackOverflow,        // O
  kPhase,                // P
  kSyntax,               // S
  kUndefined,            // U
  kValue,                // V
  kDivisionByZero,       // Z
  kReservedWord,         // W
  kRange,                // R
  kLineTooLong,          // L
  kOverlap,              // D
  kInclude,              // F
  kCount
};

struct ErrorLetterEntry {
  ErrorLetter code;
  char letter;               // as the listing's first column shows it
  std::string_view message;  // the text of the error line
};

// ORDER ERROR LETTERS
inline constexpr std::array<ErrorLetterEntry, static_cast<std::size_t>(ErrorLetter::kCount)> kErrorLetters{{
    // code                              letter  message
    {ErrorLetter::kNone,                 ' ',    ""},
    {ErrorLetter::kArithmeticOverflow,   'A',    "Arithmetic overflow"},
    {ErrorLetter::kBrackets,             'B',    "Inbalance of brackets"},
    {ErrorLetter::kIllegalCharacter,     'I',    "Illegal character in text"},
    {ErrorLetter::kMultipleDefinition,   'M',    "Multiple definition of symbol"},
    {ErrorLetter::kStackOverflow,        'O',    "Arithmetic stack overflow"},
    {ErrorLetter::kPhase,                'P',    "Phase error between passes"},
    {ErrorLetter::kSyntax,               'S',    "Syntax error"},
    {ErrorLetter::kUndefined,            'U',    "Undefined symbol referenced"},
    {ErrorLetter::kValue,                'V',    "Value is out of range"},
    {ErrorLetter::kDivisionByZero,       'Z',    "Division by zero attempted"},
    {ErrorLetter::kReservedWord,         'W',    "Reserved word used as symbol"},
    {ErrorLetter::kRange,                'R',    "Target not within range"},
    {ErrorLetter::kLineTooLong,          'L',    "Line too long"},
    {ErrorLetter::kOverlap,              'D',    "Code overlaps earlier code"},
    {ErrorLetter::kInclude,              'F',    "Include file not found or nested too deep"},
}};

constexpr bool ErrorLettersInOrder() {
  for (std::size_t i = 0; i < kErrorLetters.size(); ++i) {
    if (static_cast<std::size_t>(kErrorLetters[i].code) != i) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kErrorLetters[j].letter == kErrorLetters[i].letter) return false;
    }
  }
  return true;
}
static_assert(ErrorLettersInOrder());

constexpr const ErrorLetterEntry& EntryOf(ErrorLetter code) {
  return kErrorLetters[static_cast<std::size_t>(code)];
}
constexpr char LetterOf(ErrorLetter code) { return EntryOf(code).letter; }
constexpr std::string_view MessageOf(ErrorLetter code) { return EntryOf(code).message; }

// The error letter of the current line and the faulty lines of the pass.
// Positions [begin, end) in the line (begin == end: the point before
// `begin`); a span made with no positions names nothing narrower than the
// statement.
struct LineSpan {
  static constexpr std::uint16_t kUnnamed = 0xFFFF;
  std::uint16_t begin = kUnnamed;
  std::uint16_t end = kUnnamed;

  constexpr LineSpan() = default;
  constexpr LineSpan(std::size_t from, std::size_t to)
      : begin(static_cast<std::uint16_t>(from)), end(static_cast<std::uint16_t>(to)) {}
  bool Named() const { return begin != kUnnamed; }
};

struct ErrorState {
  ErrorLetter letter = ErrorLetter::kNone;  // the first error of the line wins
  std::uint32_t count = 0;                  // lines of this pass with a letter
  LineSpan span;                            // what the first error is about
  std::string detail;                       // and its detail ("" for none)

  void StartPass() { count = 0; }
  // A clean line has no span and no detail: only a faulty one has any to clear.
  void StartLine() {
    if (letter == ErrorLetter::kNone) return;
    letter = ErrorLetter::kNone;
    span = LineSpan{};
    detail.clear();
  }
  // The line is none of the pass's concern after all (a skipped line): its
  // letter, if it has one, is no longer recorded or counted.
  void ForgetLine() {
    if (letter == ErrorLetter::kNone) return;
    StartLine();
    --count;
  }
  bool LineFaulty() const { return letter != ErrorLetter::kNone; }
};

// Keeps the first letter of a line, with what it is about, and counts the
// line once. (Out of line: errors are the rare path.)
[[gnu::cold]] void RecordError(ErrorState& errors, ErrorLetter letter, LineSpan span = {},
                               std::string_view detail = {});

// A 16-bit value as the detail of an error: hexadecimal with the radix
// letter, and a leading 0 before a letter digit, as a source writes it.
std::string ValueText(std::uint16_t value);

// RecordError with a value as the detail, formatted only for a first error.
[[gnu::cold]] void RecordValueError(ErrorState& errors, ErrorLetter letter, LineSpan span, std::uint16_t value);

}  // namespace trevanik
