// server_loop.cpp - the language server's loop: read all the input that waits, carry it out, then analyse
#include "lsp/server_loop.h"

#include <array>
#include <optional>

#include "driver/command_line.h"
#include "lsp/dispatch.h"
#include "lsp/framing.h"
#include "os/posix_message_stream.h"

namespace trevanik::lsp {

namespace {

// Drives the server from one byte stream: blocks go into the frame reader, complete messages go
// through the connection to the server, and analysis runs when no input waits. The loop ends at
// the end of the input or once the server's phase is exited.
constexpr std::size_t kReadBlock = 64 * 1024;  // bytes asked for by one read

}  // namespace

ServerOutcome ServeMessages(MessageStream& stream, DocumentAnalysis* analysis, const std::string& version) {
  JsonRpcConnection connection(stream);
  LanguageServer server(connection, analysis, version);
  FrameReader reader;
  std::array<char, kReadBlock> block;
  connection.Log("language server " + version + " started");
  for (;;) {
    const std::size_t got = stream.ReadAvailable(block);
    if (got == 0) {
      if (reader.HoldsPartialMessage()) connection.Log("the input ended inside a message");
      return {server.ExitStatus(), ServerEnd::kEndOfInput};
    }
    // Only the first `got` bytes are new; the rest of the block is left from earlier reads.
    reader.Feed(std::string_view(block.data(), got));
    // One block may hold several messages, or only part of one.
    while (const std::optional<Frame> frame = reader.Next()) {
      if (frame->kind == Frame::Kind::kError) {
        connection.Log("framing error: " + frame->text + "; skipped to the next Content-Length header");
        continue;
      }
      connection.Receive(frame->text, server);
      // Messages behind an exit are not carried out.
      if (server.Phase() == LifecyclePhase::kExited) return {server.ExitStatus(), ServerEnd::kExit};
    }
    // A burst of edits is thus analysed once, after its last message.
    if (!stream.InputWaiting()) server.AnalyzeChanges();
  }
}

int RunLanguageServer() {
  PosixMessageStream stream;
  return ServeMessages(stream, nullptr, std::string(kVersionNumber)).status;
}

}  // namespace trevanik::lsp
