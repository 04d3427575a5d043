// source_reader.h - the source reader: 128-byte records cut into lines, tabs expanded
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "os/os_services.h"

namespace trevanik {

struct RunContext;

inline constexpr std::size_t kLineTextRoom = 130;  // characters of line text

// The current line: at most 130 characters of text, then CR, then the
// character that followed the CR in the file (normally LF).
struct LineBuffer {
  std::array<std::uint8_t, kLineTextRoom + 2> chars{};
  std::size_t length = 0;  // characters of text before the CR
};

// State of the reader; the record buffer lives for one pass.
struct SourceReader {
  Record record{};
  std::size_t recordFill = 0;           // bytes of the record that hold data
  std::size_t readIndex = kRecordSize;  // kRecordSize: record used up
  bool dataEnded = false;               // the file has no more records
  LineBuffer line;
  std::uint32_t lineNumber = 0;  // 1-based number of the line in `line`
  bool terminatorWasCr = false;  // the last line's CR was followed by a CR
};

// Marks the record used up and the line count 0, so that the next character
// read fetches the file's record 0.
void RewindSource(RunContext& ctx);

// Fills the LineBuffer with the next line, resets the ErrorLetter (and may
// record I or L), and sets EndMark to FFH when this is the last line.
void ReadLine(RunContext& ctx);

}  // namespace trevanik
