// server_loop.h - the language server's loop: read all the input that waits, carry it out, then analyse
#pragma once

#include <string>

#include "lsp/language_server.h"
#include "os/message_stream.h"

namespace trevanik::lsp {

// How the server ended: by the exit notification, or at the end of its
// input (nothing else ends it).
enum class ServerEnd { kExit, kEndOfInput };

struct ServerOutcome {
  int status = 1;  // 0 when shutdown was answered before, else 1
  ServerEnd end = ServerEnd::kEndOfInput;
};

// Serves the protocol on `stream` until exit or the end of the input.
// Messages are carried out as they are read; once no more input waits, the
// analysis (none when nullptr) sees each document changed in the meantime.
ServerOutcome ServeMessages(MessageStream& stream, DocumentAnalysis* analysis, const std::string& version);

// trevanik --lsp: serves the protocol on standard input and output, with
// the log on standard error. Answers the exit status.
int RunLanguageServer();

}  // namespace trevanik::lsp
