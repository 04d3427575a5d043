// source_reader.h - the source reader: 128-byte records cut into lines, tabs expanded
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error_letter.h"
#include "os/os_services.h"
#include "source/line_buffer.h"

namespace trevanik {

// State of the reader: the source file, and the record and line in hand.
// The record buffer and the line count live for one pass.
struct SourceReader {
  FileHandle file;  // the source; opened by the dialogue, again for every pass
  Record record{};
  std::size_t recordFill = 0;           // bytes of the record that hold data
  std::size_t readIndex = kRecordSize;  // kRecordSize: record used up
  bool dataEnded = false;               // the file has no more records
  LineBuffer line;
  std::uint32_t lineNumber = 0;  // 1-based number of the line in `line`
  bool terminatorWasCr = false;  // the last line's CR was followed by a CR

  // Marks the record used up and the line count 0, so that the next
  // character read fetches the file's record 0.
  void StartPass();
};

// Fills the LineBuffer with the next line, resets the error letter (and may
// record I or L). Answers true when this is the last line of the source.
bool ReadLine(SourceReader& reader, OsServices& os, ErrorState& errors);

}  // namespace trevanik
