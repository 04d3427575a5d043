// message_stream.h - the language server's byte streams: messages in, messages out, a log beside them
//
// Implemented by PosixMessageStream (posix_message_stream.h) on standard
// input, output and error, and by MemoryMessageStream
// (memory_message_stream.h), which hands out scripted input in chunks and
// keeps what is written, so that tests and fuzzers run a server in process.
// Bytes pass unchanged: no line end is translated.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace trevanik {

class MessageStream {
 public:
  virtual ~MessageStream() = default;

  // Puts the input bytes that are waiting into `buffer`, as many as fit;
  // waits when none is. Answers the number of bytes, 0 only at the end of
  // the input (and for an empty buffer).
  virtual std::size_t ReadAvailable(std::span<char> buffer) = 0;

  // Whether ReadAvailable would answer at once, with bytes or with the end
  // of the input. Never waits.
  virtual bool InputWaiting() = 0;

  // Writes every byte of `bytes` to the output; answers false when the
  // output is gone (then nothing written later arrives either).
  virtual bool WriteAll(std::string_view bytes) = 0;

  // Adds text to the log, which is never mixed with the output.
  virtual void WriteLog(std::string_view text) = 0;
};

}  // namespace trevanik
