// posix_message_stream.cpp - the language server's streams on file descriptors 0, 1 and 2
#include "os/posix_message_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace trevanik {

namespace {

// Waits until `fd` is ready for `events` (timeout in milliseconds, -1 for
// none); answers whether it is, counting an error or a hang-up as ready so
// that the next read or write reports it.
bool WaitReady(int fd, short events, int timeout) {
  pollfd watch{fd, events, 0};
  for (;;) {
    const int ready = poll(&watch, 1, timeout);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;
  }
}

// Writes all of `size` bytes to `fd`, waiting while it is full; answers
// false when a write fails.
bool WriteAllTo(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitReady(fd, POLLOUT, -1);
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

PosixMessageStream::PosixMessageStream() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &savedPipeAction_);
}

PosixMessageStream::~PosixMessageStream() { sigaction(SIGPIPE, &savedPipeAction_, nullptr); }

std::size_t PosixMessageStream::ReadAvailable(std::span<char> buffer) {
  while (!inputEnded_ && !buffer.empty()) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitReady(STDIN_FILENO, POLLIN, -1);
      continue;
    }
    inputEnded_ = true;  // the end, or an error that the next read would repeat
  }
  return 0;
}

bool PosixMessageStream::InputWaiting() { return inputEnded_ || WaitReady(STDIN_FILENO, POLLIN, 0); }

bool PosixMessageStream::WriteAll(std::string_view bytes) {
  if (!outputFailed_ && !WriteAllTo(STDOUT_FILENO, bytes.data(), bytes.size())) outputFailed_ = true;
  return !outputFailed_;
}

void PosixMessageStream::WriteLog(std::string_view text) { WriteAllTo(STDERR_FILENO, text.data(), text.size()); }

}  // namespace trevanik
