// memory_message_stream.h - the language server's streams in memory, for tests and fuzzers
//
// The input is a list of chunks, each standing for what a client sent at
// once: a chunk's bytes are waiting together; once they are read, nothing
// is waiting until a read waits for the next chunk (as if the client had
// waited for the answers), and after the last chunk that read finds the end
// of the input. Output and log are kept in strings.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "os/message_stream.h"

namespace trevanik {

class MemoryMessageStream final : public MessageStream {
 public:
  MemoryMessageStream() = default;

  // Adds a chunk to the input; an empty one is dropped.
  void AddInput(std::string_view chunk);
  // The output fails from now on: writes answer false, and keep nothing.
  void FailOutput() { outputFailing_ = true; }

  const std::string& Output() const { return output_; }
  const std::string& Log() const { return log_; }
  // Whether every input chunk has been read.
  bool InputConsumed() const { return chunks_.empty() || (chunks_.size() == 1 && readInFirst_ == chunks_[0].size()); }

  std::size_t ReadAvailable(std::span<char> buffer) override;
  bool InputWaiting() override;
  bool WriteAll(std::string_view bytes) override;
  void WriteLog(std::string_view text) override { log_ += text; }

 private:
  std::deque<std::string> chunks_;  // the first is the one being read
  std::size_t readInFirst_ = 0;     // bytes of the first chunk already read
  std::string output_;
  std::string log_;
  bool outputFailing_ = false;
};

}  // namespace trevanik
