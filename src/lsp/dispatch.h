// dispatch.h - JSON-RPC 2.0 on message bodies: requests answered, notifications carried out
//
// One table of methods routes each request and notification to the
// LanguageServer handler that takes its protocol type. The connection also
// carries what the server sends unasked, and writes the log.
#pragma once

#include <string_view>

#include "lsp/language_server.h"
#include "os/message_stream.h"

namespace trevanik::lsp {

class JsonRpcConnection final : public ClientChannel {
 public:
  explicit JsonRpcConnection(MessageStream& stream) : stream_(stream) {}

  // Handles one message body: a request gets its answer or an error
  // (-32700 no JSON, -32600 no valid request or not now, -32601 unknown
  // method, -32602 bad params, -32002 before initialize); a notification is
  // carried out, or logged and dropped.
  void Receive(std::string_view body, LanguageServer& server);

  // ClientChannel.
  void PublishDiagnostics(const PublishDiagnosticsParams& params) override;
  void Log(std::string_view text) override;

  // Sends one message body, framed.
  void Send(std::string_view body);

 private:
  MessageStream& stream_;
  bool outputLost_ = false;  // a write failed (logged once)
};

}  // namespace trevanik::lsp
