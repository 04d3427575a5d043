// dispatch.cpp - JSON-RPC 2.0 on message bodies: requests answered, notifications carried out
#include "lsp/dispatch.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "lsp/framing.h"
#include "lsp/protocol_json.h"

namespace trevanik::lsp {

namespace {

// What a request's handler gave: its result, or an error.
using Answer = std::variant<Json, ResponseError>;

// Read fills a default-constructed Params. A misfit leaves here as BadParams, which Guarded turns
// into kInvalidParams, so handlers are to be run from inside a Guarded call.
template <typename Params>
Params ReadParams(const Json& params) {
  Params out;
  Read(params, out, "params");
  return out;
}

// Calls a handler with the parameters read from JSON (BadParams when they
// do not fit), and gives its result as JSON.
template <typename Result, typename Params>
Answer Invoke(Reply<Result> (LanguageServer::*handler)(const Params&), LanguageServer& server, const Json& params) {
  Reply<Result> reply = (server.*handler)(ReadParams<Params>(params));
  if (const ResponseError* error = std::get_if<ResponseError>(&reply)) return *error;
  return ToJson(std::get<Result>(reply));
}

// For a handler without parameters: the JSON is ignored, so whatever params the client sends with
// shutdown cannot make it fail.
template <typename Result>
Answer Invoke(Reply<Result> (LanguageServer::*handler)(), LanguageServer& server, const Json&) {
  Reply<Result> reply = (server.*handler)();
  if (const ResponseError* error = std::get_if<ResponseError>(&reply)) return *error;
  return ToJson(std::get<Result>(reply));
}

template <typename Params>
void Invoke(void (LanguageServer::*handler)(const Params&), LanguageServer& server, const Json& params) {
  (server.*handler)(ReadParams<Params>(params));
}

void Invoke(void (LanguageServer::*handler)(), LanguageServer& server, const Json&) { (server.*handler)(); }

// The handler is a template argument, not a captured value, so each instantiation is a plain
// function whose address fits RequestCall and can stand in the constexpr table. The handler's own
// signature picks the Invoke overload.
template <auto Handler>
Answer Request(LanguageServer& server, const Json& params) {
  return Invoke(Handler, server, params);
}

template <auto Handler>
void Notification(LanguageServer& server, const Json& params) {
  Invoke(Handler, server, params);
}

using RequestCall = Answer (*)(LanguageServer&, const Json&);
using NotificationCall = void (*)(LanguageServer&, const Json&);

// The phases in which a method is taken, one bit each.
constexpr std::uint8_t PhaseBit(LifecyclePhase phase) {
  // The phase's number is the shift count, so it must stay below 8 for the bit to fit the byte:
  // phase 2 would give 1 << 2 = 0x04.
  return static_cast<std::uint8_t>(1u << static_cast<int>(phase));
}
constexpr std::uint8_t kRunning = PhaseBit(LifecyclePhase::kRunning);                 // from initialize to shutdown
// Includes the running phase, so a second initialize still reaches the handler, which has to
// answer it itself.
constexpr std::uint8_t kFirst = PhaseBit(LifecyclePhase::kUninitialized) | kRunning;  // initialize
constexpr std::uint8_t kAlways = 0xFF;                                                 // exit

// Each row fills exactly one of the two pointers. Receive relies on the null one to notice a
// notification sent with an id, or a request sent without one.
struct MethodEntry {
  std::string_view name;
  RequestCall request;            // a request's handler, or
  NotificationCall notification;  // a notification's
  std::uint8_t phases;
};

using S = LanguageServer;

constexpr MethodEntry kMethods[] = {
    // name                     request                   notification                      phases
    {"initialize",              Request<&S::Initialize>,  nullptr,                          kFirst},
    {"initialized",             nullptr,                  Notification<&S::Initialized>,    kRunning},
    {"shutdown",                Request<&S::Shutdown>,    nullptr,                          kRunning},
    {"exit",                    nullptr,                  Notification<&S::Exit>,           kAlways},
    {"textDocument/didOpen",    nullptr,                  Notification<&S::DidOpen>,        kRunning},
    {"textDocument/didChange",  nullptr,                  Notification<&S::DidChange>,      kRunning},
    {"textDocument/didClose",   nullptr,                  Notification<&S::DidClose>,       kRunning},
    {"textDocument/didSave",    nullptr,                  Notification<&S::DidSave>,        kRunning},
    {"$/cancelRequest",         nullptr,                  Notification<&S::CancelRequest>,  kRunning},
};

// The match is exact, case included. The pointer is into the static table; null means the name is
// unknown.
const MethodEntry* FindMethod(std::string_view name) {
  for (const MethodEntry& entry : kMethods) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Compact output. With the replace handler, invalid UTF-8 becomes the replacement character; the
// default handler would throw, and Receive dumps its responses outside Guarded.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A body carries either result or error, never both. A handler's null result is still written, as
// "result": null.
Json ResponseBody(const Json& id, const Answer& answer) {
  Json body = {{"jsonrpc", "2.0"}, {"id", id}};
  if (const Json* result = std::get_if<Json>(&answer)) {
    body["result"] = *result;
  } else {
    const ResponseError& error = std::get<ResponseError>(answer);
    body["error"] = {{"code", static_cast<int>(error.code)}, {"message", error.message}};
  }
  return body;
}

// The error that a request gets in a phase that does not take its method.
ResponseError NotTakenNow(LifecyclePhase phase, std::string_view method, bool known) {
  // The phase is tested before the name, so even an unknown method gets kServerNotInitialized
  // here. `known` matters only while running, where it means the method exists but is a
  // notification: "initialized" sent with an id gives "not a request: initialized".
  if (phase == LifecyclePhase::kUninitialized) {
    return {ErrorCode::kServerNotInitialized, "no request is taken before initialize: " + std::string(method)};
  }
  if (phase != LifecyclePhase::kRunning) {
    return {ErrorCode::kInvalidRequest, "the server is shut down: " + std::string(method)};
  }
  return {known ? ErrorCode::kInvalidRequest : ErrorCode::kMethodNotFound,
          (known ? "not a request: " : "unknown method: ") + std::string(method)};
}

// Runs a handler; turns what it throws into the answer (a request) or the
// text to log (a notification).
template <typename Call>
std::optional<ResponseError> Guarded(const Call& call) {
  // BadParams has its own clause so that the client's mistake keeps a code apart from a failure
  // inside the handler. An empty optional means that the call ran to its end.
  try {
    call();
    return std::nullopt;
  } catch (const BadParams& bad) {
    return ResponseError{ErrorCode::kInvalidParams, bad.message};
  } catch (const std::exception& failure) {
    return ResponseError{ErrorCode::kInternalError, failure.what()};
  }
}

}  // namespace

void JsonRpcConnection::Receive(std::string_view body, LanguageServer& server) {
  // With exceptions turned off, a body that does not parse comes back as a discarded value, tested
  // below.
  const Json message = Json::parse(body, nullptr, false);
  auto reject = [this](const Json& id, ErrorCode code, std::string text) {
    Send(Dump(ResponseBody(id, ResponseError{code, std::move(text)})));
  };
  if (message.is_discarded()) return reject(nullptr, ErrorCode::kParseError, "the message body is no JSON");
  if (!message.is_object()) {
    return reject(nullptr, ErrorCode::kInvalidRequest,
                  message.is_array() ? "batches are not supported" : "a message is a JSON object");
  }
  const auto id = message.find("id");
  // The presence of the member decides, not its value: "id": null counts as a request and is then
  // refused, being neither string nor integer.
  const bool isRequest = id != message.end();
  if (isRequest && !id->is_string() && !id->is_number_integer()) {
    return reject(nullptr, ErrorCode::kInvalidRequest, "an id is an integer or a string");
  }
  // Up to the params check, a malformed message is answered even when it has no id; null then
  // stands in its place.
  const Json replyId = isRequest ? *id : Json(nullptr);
  const auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0") {
    return reject(replyId, ErrorCode::kInvalidRequest, "jsonrpc is not \"2.0\"");
  }
  const auto method = message.find("method");
  if (method == message.end()) {
    // A response is only logged, since answering it would send the client an error for something
    // it never asked.
    if (isRequest && (message.contains("result") || message.contains("error"))) {
      return Log("a response to no request of this server: id " + Dump(replyId));
    }
    return reject(replyId, ErrorCode::kInvalidRequest, "a request without a method");
  }
  if (!method->is_string()) return reject(replyId, ErrorCode::kInvalidRequest, "the method is not a string");
  // Missing params and an explicit null look the same to the handlers.
  static const Json kNoParams;
  const auto paramsFound = message.find("params");
  const Json& params = paramsFound == message.end() ? kNoParams : *paramsFound;  // not copied: any depth
  if (!params.is_null() && !params.is_object() && !params.is_array()) {
    return reject(replyId, ErrorCode::kInvalidRequest, "params are not an object or an array");
  }

  const std::string& name = method->get_ref<const std::string&>();
  const MethodEntry* entry = FindMethod(name);
  // Taken before the handler runs, because a handler may move the server to another phase.
  const bool taken = entry != nullptr && (entry->phases & PhaseBit(server.Phase())) != 0;
  if (isRequest) {
    if (!taken || entry->request == nullptr) {
      return Send(Dump(ResponseBody(replyId, NotTakenNow(server.Phase(), name, entry != nullptr))));
    }
    Answer answer = Json(nullptr);
    // The lambda stores the result; if the handler throws, the error replaces it, so a request
    // gets one response either way.
    if (const std::optional<ResponseError> error = Guarded([&] { answer = entry->request(server, params); })) {
      answer = *error;
    }
    return Send(Dump(ResponseBody(replyId, answer)));
  }
  // From here on nothing is sent back, as a notification has no id to answer; problems go to the
  // log. A request method without an id, such as shutdown, also ends here.
  if (entry == nullptr || entry->notification == nullptr) return Log("ignored the notification " + name);
  if (!taken) {
    return Log("dropped " + name + (server.Phase() == LifecyclePhase::kUninitialized ? " before initialize"
                                                                                      : " after shutdown"));
  }
  if (const std::optional<ResponseError> error = Guarded([&] { entry->notification(server, params); })) {
    Log((error->code == ErrorCode::kInternalError ? "internal error in " : "") + name + ": " + error->message);
  }
}

void JsonRpcConnection::PublishDiagnostics(const PublishDiagnosticsParams& params) {
  const Json body = {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", ToJson(params)}};
  Send(Dump(body));
}

void JsonRpcConnection::Log(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = "trevanik: ";
  for (const char c : text) {  // one line, whatever the client's texts hold
    // Unsigned first: where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass as
    // below 0x20 and be escaped. A line feed becomes \x0A.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0x0F];
    } else {
      line += c;
    }
  }
  line += '\n';
  stream_.WriteLog(line);
}

void JsonRpcConnection::Send(std::string_view body) {
  // The write is tried on every call, even after a failure; outputLost_ only keeps the log line
  // from being repeated. Log writes through WriteLog and not through Send, so reporting the loss
  // cannot recurse.
  if (stream_.WriteAll(FrameMessage(body)) || outputLost_) return;
  outputLost_ = true;
  Log("cannot write to standard output: the client gets no more messages");
}

}  // namespace trevanik::lsp
