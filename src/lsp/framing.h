// framing.h - the language server's messages on a byte stream: Content-Length headers and bodies
//
// A message is a header block, lines ended by CR LF and the block by an
// empty line, then the body of exactly the length that the Content-Length
// header gives (other headers are ignored, names match in any case). A
// block without a good length is a framing error: the reader reports it,
// drops the block and goes on at the next Content-Length header it finds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trevanik::lsp {

inline constexpr std::size_t kMaxHeaderBlock = 16 * 1024;      // a longer one is a framing error
inline constexpr std::size_t kMaxBody = 64 * 1024 * 1024;      // a larger Content-Length is one too

// What the reader found next in the bytes.
struct Frame {
  enum class Kind {
    kBody,   // text: a message body, whole
    kError,  // text: what was wrong with the framing
  };
  Kind kind = Kind::kBody;
  std::string text;
};

// Cuts the bytes of a stream, fed in pieces of any size, into frames.
class FrameReader {
 public:
  void Feed(std::string_view bytes);
  // The next frame, or nothing until more bytes are fed.
  std::optional<Frame> Next();
  // Whether bytes of an unfinished message are held (at the end of the
  // input: a message cut off).
  bool HoldsPartialMessage() const;

 private:
  std::optional<Frame> NextHeader();
  std::optional<Frame> Fail(std::string reason, std::size_t skipTo);
  void Compact();

  std::string buffer_;
  std::size_t start_ = 0;                  // the first byte not yet consumed
  std::size_t headerScan_ = 0;             // where the search for the block's end goes on
  std::optional<std::size_t> bodyLength_;  // the header block is read; its body is awaited
  bool resynchronizing_ = false;           // after an error: looking for a Content-Length header
};

// The bytes that carry `body` as one message.
std::string FrameMessage(std::string_view body);

}  // namespace trevanik::lsp
