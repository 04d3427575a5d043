// framing.cpp - the language server's messages on a byte stream: Content-Length headers and bodies
#include "lsp/framing.h"

#include <algorithm>
#include <charconv>

#include "lsp/ascii_case.h"

namespace trevanik::lsp {

namespace {

// Turns a byte stream into frames by keeping unread bytes in one buffer and moving start_ forward
// over it. Next works in three states: searching for a header name after an error, reading a
// header block, and awaiting a body of known length. NextHeader goes back into Next once the
// length is read, and Fail switches to the searching state. One Feed may complete several
// messages, so Next has to be called until it gives nothing. headerScan_ never lies before start_,
// which lets Compact shift both by the same amount.
constexpr std::string_view kBlockEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLengthHeader = "Content-Length";

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// At most 40 bytes of a header's value, for a message.
std::string Shown(std::string_view value) { return std::string(value.substr(0, 40)); }

// Content-Length header: decimal digits between optional blanks.
// The length of the header block's body, or the reason why there is none.
struct LengthOrReason {
  std::optional<std::size_t> length;
  std::string reason;
};

LengthOrReason ReadContentLength(std::string_view block) {
  std::optional<std::size_t> length;
  while (!block.empty()) {
    // The last line carries no CR LF, because the block is cut before its closing blank line;
    // clamping npos to the size makes that line run to the block's end.
    const std::size_t end = std::min(block.find(kLineEnd), block.size());
    const std::string_view line = block.substr(0, end);
    block.remove_prefix(std::min(block.size(), end + kLineEnd.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !EqualsIgnoringCase(TrimBlanks(line.substr(0, colon)), kLengthHeader)) {
      continue;  // another header
    }
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    std::size_t number = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value must be digits: "12x" stops early at the x, "-5" does not parse into an
    // unsigned number, and a value too big for size_t sets the error.
    if (value.empty() || error != std::errc() || stop != value.data() + value.size()) {
      return {std::nullopt, "bad Content-Length '" + Shown(value) + "'"};
    }
    if (number > kMaxBody) return {std::nullopt, "Content-Length " + Shown(value) + " is too large"};
    // Repeating the same length is accepted; only a disagreement leaves the body's end unknown.
    if (length && *length != number) return {std::nullopt, "two different Content-Length headers"};
    length = number;
  }
  if (!length) return {std::nullopt, "no Content-Length header"};
  return {length, {}};
}

// The first place where `word` stands in `text`, in any case.
std::size_t FindIgnoringCase(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (EqualsIgnoringCase(text.substr(i, word.size()), word)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

void FrameReader::Feed(std::string_view bytes) {
  Compact();
  buffer_.append(bytes);
}

std::optional<Frame> FrameReader::Next() {
  const std::string_view held = std::string_view(buffer_).substr(start_);
  if (resynchronizing_) {
    const std::size_t found = FindIgnoringCase(held, kLengthHeader);
    if (found == std::string_view::npos) {
      // Keep only what may be the start of the header name.
      start_ += held.size() - std::min(held.size(), kLengthHeader.size() - 1);
      headerScan_ = start_;
      return std::nullopt;
    }
    start_ += found;
    headerScan_ = start_;
    resynchronizing_ = false;
  }
  if (!bodyLength_) return NextHeader();
  // A length of 0 passes at once and gives an empty body.
  if (buffer_.size() - start_ < *bodyLength_) return std::nullopt;
  Frame body{Frame::Kind::kBody, buffer_.substr(start_, *bodyLength_)};
  start_ += *bodyLength_;
  headerScan_ = start_;
  bodyLength_.reset();
  return body;
}

std::optional<Frame> FrameReader::NextHeader() {
  // Backs up three bytes, though never before start_, as the block's end may be split between
  // feeds: with CR LF CR already scanned, a lone LF completes it.
  const std::size_t from = std::max(headerScan_, start_ + kBlockEnd.size() - 1) - (kBlockEnd.size() - 1);
  const std::size_t end = buffer_.find(kBlockEnd, from);
  if (end == std::string::npos || end - start_ > kMaxHeaderBlock) {
    if (buffer_.size() - start_ <= kMaxHeaderBlock) {
      headerScan_ = buffer_.size();
      return std::nullopt;
    }
    return Fail("a header block longer than " + std::to_string(kMaxHeaderBlock) + " bytes",
                start_ + kMaxHeaderBlock);
  }
  LengthOrReason length = ReadContentLength(std::string_view(buffer_).substr(start_, end - start_));
  if (!length.length) return Fail(std::move(length.reason), end + kBlockEnd.size());
  start_ = end + kBlockEnd.size();
  headerScan_ = start_;
  bodyLength_ = length.length;
  return Next();
}

std::optional<Frame> FrameReader::Fail(std::string reason, std::size_t skipTo) {
  start_ = skipTo;
  headerScan_ = start_;
  resynchronizing_ = true;
  return Frame{Frame::Kind::kError, std::move(reason)};
}

// While a header is awaited, leftover blanks and line ends do not count as a message, nor do bytes
// held during the search after an error.
bool FrameReader::HoldsPartialMessage() const {
  if (bodyLength_) return true;
  return std::string_view(buffer_).substr(start_).find_first_not_of(" \t\r\n") != std::string_view::npos &&
         !resynchronizing_;
}

void FrameReader::Compact() {
  // Erasing only once at least half the buffer is consumed avoids moving many bytes to free a few:
  // with 100 bytes in the buffer, a start_ of 49 waits and 50 erases.
  if (start_ == 0 || start_ < buffer_.size() / 2) return;
  buffer_.erase(0, start_);
  headerScan_ -= start_;
  start_ = 0;
}

std::string FrameMessage(std::string_view body) {
  std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  message += body;
  return message;
}

}  // namespace trevanik::lsp
