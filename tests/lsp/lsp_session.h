// lsp_session.h - a language server run in process: scripted input chunks, the replies read back
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/framing.h"
#include "lsp/protocol_json.h"
#include "lsp/server_loop.h"
#include "os/memory_message_stream.h"

namespace trevanik::lsp::testing {

inline std::string Framed(const Json& message) { return FrameMessage(message.dump()); }

inline Json RequestMessage(const Json& id, const std::string& method, const Json& params = nullptr) {
  Json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) message["params"] = params;
  return message;
}

inline Json NotificationMessage(const std::string& method, const Json& params = nullptr) {
  Json message = {{"jsonrpc", "2.0"}, {"method", method}};
  if (!params.is_null()) message["params"] = params;
  return message;
}

inline Json OpenMessage(const std::string& uri, const std::string& text, int version = 1) {
  return NotificationMessage(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "trevanik"}, {"version", version}, {"text", text}}}});
}

inline Json ChangeMessage(const std::string& uri, int version, const Json& changes) {
  return NotificationMessage("textDocument/didChange",
                             {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}});
}

inline Json CloseMessage(const std::string& uri) {
  return NotificationMessage("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
}

inline const Json kInitialize =
    RequestMessage(1, "initialize", {{"processId", nullptr}, {"capabilities", Json::object()}});

// The messages of one chunk of input, framed.
inline std::string Chunk(const std::vector<Json>& messages) {
  std::string bytes;
  for (const Json& message : messages) bytes += Framed(message);
  return bytes;
}

// The messages the server wrote; a frame that is no JSON fails the test.
inline std::vector<Json> MessagesOf(const std::string& output) {
  FrameReader reader;
  reader.Feed(output);
  std::vector<Json> messages;
  while (const std::optional<Frame> frame = reader.Next()) {
    EXPECT_EQ(frame->kind, Frame::Kind::kBody) << frame->text;
    messages.push_back(Json::parse(frame->text, nullptr, false));
    EXPECT_FALSE(messages.back().is_discarded()) << frame->text;
  }
  EXPECT_FALSE(reader.HoldsPartialMessage()) << output;
  return messages;
}

struct SessionRun {
  ServerOutcome outcome;
  std::vector<Json> messages;  // what the server wrote
  std::string log;
  bool inputConsumed = false;
};

// Runs a server on the chunks, each read as a whole before the next comes.
inline SessionRun RunSession(const std::vector<std::string>& chunks, DocumentAnalysis* analysis = nullptr) {
  MemoryMessageStream stream;
  for (const std::string& chunk : chunks) stream.AddInput(chunk);
  SessionRun run;
  run.outcome = ServeMessages(stream, analysis, "9.9");
  run.messages = MessagesOf(stream.Output());
  run.log = stream.Log();
  run.inputConsumed = stream.InputConsumed();
  return run;
}

}  // namespace trevanik::lsp::testing
