// intel_hex.cpp - an independent Intel HEX reader for the tests
#include "support/intel_hex.h"

namespace trevanik::testing {

namespace {

// Turns Intel HEX text into a map from address to byte, one record at a time. Each record must
// pass the checks on its form, checksum, count and type in that order, and the first failure gives
// up the whole image with a reason. An end record is required, and only 1AH padding may follow it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the writer uses capitals only
}

bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

}  // namespace

std::optional<HexImage> ParseIntelHex(std::string_view text, std::string* error) {
  HexImage image;
  std::size_t pos = 0;
  bool ended = false;
  while (pos < text.size()) {
    // The first 1AH ends the records, and the rest of the text must be 1AH too. The check after
    // the loop still asks for an end record, so padding cannot stand in for one.
    if (text[pos] == '\x1a') {
      for (; pos < text.size(); ++pos) {
        if (text[pos] != '\x1a') {
          Fail(error, "data after the 1AH padding");
          return std::nullopt;
        }
      }
      break;
    }
    if (ended) {
      Fail(error, "record after the end record");
      return std::nullopt;
    }
    if (text[pos] != ':') {
      Fail(error, "record does not start with ':' at offset " + std::to_string(pos));
      return std::nullopt;
    }
    const std::size_t eol = text.find("\r\n", pos);
    if (eol == std::string_view::npos) {
      Fail(error, "record not ended by CR LF");
      return std::nullopt;
    }
    const std::string_view digits = text.substr(pos + 1, eol - pos - 1);
    // Ten digits are the five bytes of a record without data: count, two of address, type and
    // checksum, as in :00000001FF.
    if (digits.size() < 10 || digits.size() % 2 != 0) {
      Fail(error, "record of wrong length");
      return std::nullopt;
    }
    std::basic_string<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      const int hi = HexDigit(digits[i]);
      const int lo = HexDigit(digits[i + 1]);
      if (hi < 0 || lo < 0) {
        Fail(error, "bad hexadecimal digit");
        return std::nullopt;
      }
      bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    // The sum wraps at 8 bits and the checksum byte brings it to zero: 01 + FF = 100H, which
    // leaves 00.
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    if (sum != 0) {
      Fail(error, "checksum mismatch in record " + std::string(digits));
      return std::nullopt;
    }
    const std::size_t count = bytes[0];
    if (bytes.size() != count + 5) {
      Fail(error, "byte count does not match the record");
      return std::nullopt;
    }
    const std::uint16_t address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    const std::uint8_t type = bytes[3];
    if (type == 0x00) {
      if (count == 0 || count > 16) {
        Fail(error, "data record with count outside 1..16");
        return std::nullopt;
      }
      // The keys are wider than 16 bits, so a record at FFF8H with 16 bytes runs on to 10007H and
      // does not wrap to 0. A later record replaces bytes already stored at the same address.
      for (std::size_t i = 0; i < count; ++i) image.memory[address + i] = bytes[4 + i];
      ++image.dataRecords;
    } else if (type == 0x01) {
      if (count != 0) {
        Fail(error, "end record with data");
        return std::nullopt;
      }
      image.startAddress = address;
      ended = true;
    } else {
      Fail(error, "unknown record type");
      return std::nullopt;
    }
    pos = eol + 2;
  }
  if (!ended) {
    Fail(error, "no end record");
    return std::nullopt;
  }
  return image;
}

}  // namespace trevanik::testing
