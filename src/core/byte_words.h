// byte_words.h - eight characters at a time: a word loaded from memory and the first of its bytes that is marked
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace trevanik {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
inline constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;

// Every test below sets exactly the high bits of the bytes it finds: the
// sums stay within their bytes, so that no carry runs into the next one.

// The eight bytes at `at`, as one word.
inline std::uint64_t LoadWord(const std::uint8_t* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Where in memory order the first byte lies whose high bit `marks` sets
// (marks not 0).
constexpr std::size_t FirstMarkedByte(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
  }
}

// The high bit of every byte of `word` that is not `c`.
constexpr std::uint64_t BytesOtherThan(std::uint64_t word, std::uint8_t c) {
  const std::uint64_t other = word ^ (c * kEveryByte);  // 0 where c stood
  return (((other & kLowBits) + kLowBits) | other) & kHighBits;
}

// The high bit of every byte of `word` that is `c`.
constexpr std::uint64_t BytesEqualTo(std::uint64_t word, std::uint8_t c) {
  return ~BytesOtherThan(word, c) & kHighBits;
}

// The high bit of every byte of `word` outside 20H..7EH, the printable
// characters.
constexpr std::uint64_t BytesNotPrintable(std::uint64_t word) {
  const std::uint64_t low = word & kLowBits;
  const std::uint64_t fromSpace = (low + (0x80 - 0x20) * kEveryByte) & kHighBits;  // low 7 bits >= 20H
  const std::uint64_t delete7 = (low + kEveryByte) & kHighBits;                    // low 7 bits = 7FH
  return ((word & kHighBits) | (fromSpace ^ kHighBits) | delete7) & kHighBits;
}

}  // namespace trevanik
