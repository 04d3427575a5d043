// memory_message_stream.cpp - the language server's streams in memory, for tests and fuzzers
#include "os/memory_message_stream.h"

#include <algorithm>

namespace trevanik {

// Plays a client from queued chunks and collects what the server writes. Empty chunks are dropped
// because a read of 0 bytes means the end of the input.
void MemoryMessageStream::AddInput(std::string_view chunk) {
  if (!chunk.empty()) chunks_.emplace_back(chunk);
}

std::size_t MemoryMessageStream::ReadAvailable(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  // A chunk that was read to its end stays in front until the next read. Until then InputWaiting
  // answers false, even with more chunks behind it.
  if (!chunks_.empty() && readInFirst_ == chunks_.front().size()) {
    chunks_.pop_front();  // the client sends its next chunk
    readInFirst_ = 0;
  }
  if (chunks_.empty()) return 0;
  const std::string& chunk = chunks_.front();
  const std::size_t count = std::min(buffer.size(), chunk.size() - readInFirst_);
  std::copy_n(chunk.data() + readInFirst_, count, buffer.data());
  readInFirst_ += count;
  return count;
}

bool MemoryMessageStream::InputWaiting() { return !chunks_.empty() && readInFirst_ < chunks_.front().size(); }

bool MemoryMessageStream::WriteAll(std::string_view bytes) {
  if (outputFailing_) return false;
  output_ += bytes;
  return true;
}

}  // namespace trevanik
