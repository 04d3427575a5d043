// intel_hex.h - an independent Intel HEX reader for the tests
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace trevanik::testing {

struct HexImage {
  std::map<std::uint32_t, std::uint8_t> memory;  // address -> byte
  std::optional<std::uint16_t> startAddress;     // address of the end record
  int dataRecords = 0;
};

// Parses the records of an Intel HEX text (trailing 1AH padding allowed).
// Answers nothing when a record is malformed or has a wrong checksum, and
// puts the reason in `error` when given.
std::optional<HexImage> ParseIntelHex(std::string_view text, std::string* error = nullptr);

}  // namespace trevanik::testing
