// line_record.h - the object bytes of a line, and the finished line the output writers take
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error_letter.h"

namespace trevanik {

// Room for every byte a 130-character line can produce: at most 127 DW
// items of two bytes after "DW ".
inline constexpr std::size_t kLineCodeRoom = 256;

// The object bytes of the current line, in memory order.
struct LineCode {
  std::array<std::uint8_t, kLineCodeRoom> bytes{};
  std::size_t count = 0;

  // Empties the line; the cells used last time go back to 0.
  void Clear() { Truncate(0); }
  // Keeps the first `kept` bytes; the cells after them go back to 0.
  void Truncate(std::size_t kept) {
    if (kept >= count) return;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(kept), count - kept, 0);
    count = kept;
  }
  std::span<const std::uint8_t> View() const { return {bytes.data(), count}; }
};

// A line once its statement is done: what the HEX writer and the listing
// writer take from it.
struct FinishedLine {
  std::uint16_t address = 0;                 // LineAddress: shown, and where the bytes load
  std::span<const std::uint8_t> bytes;       // the object bytes
  ErrorLetter letter = ErrorLetter::kNone;
  bool noStatement = false;                  // blank or comment-only: listed without address
  bool recordBreak = false;                  // ORG or DS: the HEX data record ends here
  bool end = false;                          // END was processed on this line
  bool listed = true;                        // false under $NOLIST: listed only when faulty
};

}  // namespace trevanik
