// posix_message_stream.h - the language server's streams on file descriptors 0, 1 and 2
//
// Reads standard input and writes standard output as raw bytes; the log is
// standard error. While one exists, SIGPIPE is ignored, so that writing to
// a client that has gone answers false instead of ending the process.
#pragma once

#include <csignal>

#include "os/message_stream.h"

namespace trevanik {

class PosixMessageStream final : public MessageStream {
 public:
  PosixMessageStream();
  ~PosixMessageStream() override;
  PosixMessageStream(const PosixMessageStream&) = delete;
  PosixMessageStream& operator=(const PosixMessageStream&) = delete;

  std::size_t ReadAvailable(std::span<char> buffer) override;
  bool InputWaiting() override;
  bool WriteAll(std::string_view bytes) override;
  void WriteLog(std::string_view text) override;

 private:
  struct sigaction savedPipeAction_ {};
  bool inputEnded_ = false;  // a read found the end, or an error that will not pass
  bool outputFailed_ = false;
};

}  // namespace trevanik
