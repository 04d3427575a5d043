// control_line.h - the controls of a line that begins with '$': $INCLUDE(file), $NOLIST and the rest
//
// control-line -> '$' control { blanks control } [';' comment]
// control      -> word [blanks] ['(' argument ')']
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/error_letter.h"
#include "source/line_buffer.h"

namespace trevanik {

enum class ControlWord : std::uint8_t {
  kInclude,      // the lines of the file, in place of the control line
  kList,         // list the lines again
  kNoList,       // list only faulty lines
  kMod51,        // the 8051's predefined names (the default)
  kNoMod51,      // no predefined names
  kMod52,        // the 8051's and timer 2's
  kListingOnly,  // shapes a printed listing elsewhere: no effect here
};

enum class ControlArgument : std::uint8_t { kNone, kOptional, kRequired };

struct ControlEntry {
  std::string_view name;
  ControlWord word;
  ControlArgument argument;
};

// The controls, by name.
inline constexpr std::array<ControlEntry, 22> kControlTable{{
    // name         word                        argument
    {"INCLUDE",     ControlWord::kInclude,      ControlArgument::kRequired},
    {"LIST",        ControlWord::kList,         ControlArgument::kNone},
    {"NOLIST",      ControlWord::kNoList,       ControlArgument::kNone},
    {"MOD51",       ControlWord::kMod51,        ControlArgument::kNone},
    {"NOMOD51",     ControlWord::kNoMod51,      ControlArgument::kNone},
    {"MOD52",       ControlWord::kMod52,        ControlArgument::kNone},
    {"TITLE",       ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"PAGELENGTH",  ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"PAGEWIDTH",   ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"EJECT",       ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"PAGING",      ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"NOPAGING",    ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"DEBUG",       ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"NODEBUG",     ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"OBJECT",      ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"NOOBJECT",    ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"PRINT",       ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"NOPRINT",     ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"SYMBOLS",     ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"NOSYMBOLS",   ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"XREF",        ControlWord::kListingOnly,  ControlArgument::kOptional},
    {"NOXREF",      ControlWord::kListingOnly,  ControlArgument::kOptional},
}};

// One control of the line; its argument is the text inside the brackets,
// blanks around it dropped (empty when none is written).
struct Control {
  ControlWord word = ControlWord::kListingOnly;
  LineSpan written;  // the control's word in the line
  std::size_t argumentStart = 0;
  std::size_t argumentEnd = 0;

  std::string_view Argument(const LineBuffer& line) const {
    return {reinterpret_cast<const char*>(line.chars.data()) + argumentStart, argumentEnd - argumentStart};
  }
};

struct ControlLine {
  std::array<Control, kLineTextRoom / 2> controls{};  // a line holds no more
  std::size_t count = 0;
};

// Whether the line is a control line: its first character is '$'.
inline bool IsControlLine(const LineBuffer& line) { return line.chars[0] == '$'; }

// Reads the controls of a control line. Answers false with S when a word is
// not a control, an argument is missing, not allowed or not closed, or the
// line holds anything else.
bool ReadControlLine(const LineBuffer& line, ControlLine& controls, ErrorState& errors);

}  // namespace trevanik
