// lsp_fuzzer.cpp - arbitrary bytes as the language server's input, through the in-memory streams
//
// Input layout:
//   byte 0   bit 0: the parts are message bodies, framed here with their
//                   right Content-Length (else they are raw bytes)
//            bit 1: all parts arrive as one chunk (else each is a chunk of
//                   its own, read before the next comes)
//            bit 2: the output fails
//   then     the parts, separated by FFH bytes
//
// Checked for every input: the server ends only at exit (the input holds
// "exit") or at the end of its input (all of it read); its status is 0 only
// after a shutdown; it writes nothing but whole frames of JSON-RPC 2.0
// responses, and it logs no internal error; every document that the analysis sees
// is UTF-8 (every text and edit comes from JSON, and edits never split a
// character or a CR LF), and its positions go to offsets and back.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "expected_output.h"
#include "lsp/framing.h"
#include "lsp/positions.h"
#include "lsp/protocol_json.h"
#include "lsp/server_loop.h"
#include "os/memory_message_stream.h"

using namespace trevanik;
using namespace trevanik::lsp;
using trevanik::fuzzing::Require;

namespace {

constexpr char kPartBreak = '\xFF';

// Whether every continuation byte (10xxxxxx) stands where a lead byte
// announced it, and every lead byte is followed by as many as it announces.
bool IsUtf8(std::string_view text) {
  int owed = 0;  // continuation bytes still due
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if ((byte & 0xC0) == 0x80) {
      if (owed-- == 0) return false;
    } else if (owed != 0 || byte >= 0xF8) {
      return false;
    } else {
      owed = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    }
  }
  return owed == 0;
}

class CheckingAnalysis final : public DocumentAnalysis {
 public:
  void Analyze(const Document& document, const DocumentStore& documents, ClientChannel&) override {
    Require(documents.Find(document.uri) == &document, "an analysed document is not in the store");
    Require(IsUtf8(document.text), "a document's text is no UTF-8", document.text);
    const std::size_t end = document.text.size();
    for (const PositionEncoding encoding : {PositionEncoding::kUtf16, PositionEncoding::kUtf8}) {
      Require(OffsetOf(document.text, PositionOf(document.text, end, encoding), encoding) == end,
              "the end of a text goes to a position and not back", document.text);
    }
  }
  void Forget(std::string_view uri, const DocumentStore& documents, ClientChannel&) override {
    Require(documents.Find(uri) == nullptr, "a forgotten document is open");
  }
};

// Every frame of the output is a JSON-RPC 2.0 response with a result or an
// error of the codes the server gives.
void CheckOutput(const std::string& output) {
  static const std::set<int> kCodes = {-32700, -32600, -32601, -32602, -32002};
  FrameReader reader;
  reader.Feed(output);
  while (const std::optional<Frame> frame = reader.Next()) {
    Require(frame->kind == Frame::Kind::kBody, "the output holds a framing error", frame->text);
    const Json message = Json::parse(frame->text, nullptr, false);
    Require(message.is_object() && message.value("jsonrpc", "") == "2.0" && message.contains("id"),
            "the output holds no JSON-RPC response", frame->text);
    Require(message.contains("result") != message.contains("error"), "a response without one answer", frame->text);
    Require(!message.contains("error") || kCodes.count(message["error"].value("code", 0)) == 1,
            "an unexpected error code", frame->text);
  }
  Require(!reader.HoldsPartialMessage(), "the output ends inside a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= input.size();) {
    const std::size_t end = std::min(input.find(kPartBreak, at), input.size());
    parts.emplace_back(input.substr(at, end - at));
    if ((flags & 1) != 0) parts.back() = FrameMessage(parts.back());
    at = end + 1;
  }
  MemoryMessageStream stream;
  if ((flags & 2) != 0) {
    std::string whole;
    for (const std::string& part : parts) whole += part;
    stream.AddInput(whole);
  } else {
    for (const std::string& part : parts) stream.AddInput(part);
  }
  if ((flags & 4) != 0) stream.FailOutput();

  CheckingAnalysis analysis;
  const ServerOutcome outcome = ServeMessages(stream, &analysis, "0");
  const bool exitSent = input.find("exit") != std::string_view::npos;
  Require(outcome.end == ServerEnd::kExit ? exitSent : stream.InputConsumed(), "ended before the end of the input");
  Require(outcome.status == 1 || (outcome.status == 0 && input.find("shutdown") != std::string_view::npos),
          "a status other than 1, or 0 without shutdown");
  // Every log line is one line (control characters escaped) and begins
  // with the server's own words, so this is no text of the client's.
  Require(("\n" + stream.Log()).find("\ntrevanik: internal error") == std::string::npos, "an internal error",
          stream.Log());
  CheckOutput(stream.Output());
  return 0;
}
