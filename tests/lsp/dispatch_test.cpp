// dispatch_test.cpp - JSON-RPC over the in-memory streams: lifecycle, error codes, the log, the exit status
#include "lsp/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lsp/lsp_session.h"

namespace trevanik::lsp {
namespace {

using testing::Chunk;
using testing::Framed;
using testing::kInitialize;
using testing::NotificationMessage;
using testing::RequestMessage;
using testing::RunSession;
using testing::SessionRun;

// The phase a case starts in, by the messages before it.
enum class Start { kFresh, kInitialized, kShutDown };

// Gives the framed messages that bring a new session into the wanted phase. Their answers come
// before the answer under test: none for kFresh, one for kInitialized, where the notification gets
// no reply, and two for kShutDown.
std::string Prelude(Start start) {
  switch (start) {
    case Start::kFresh:
      return "";
    case Start::kInitialized:
      return Chunk({kInitialize, NotificationMessage("initialized")});
    case Start::kShutDown:
      return Chunk({kInitialize, RequestMessage(2, "shutdown")});
  }
  // The cases above cover the enumerators; this gives the function a value on the path behind the
  // switch.
  return "";
}

// One faulty message and the error reply it has to get.
struct ErrorCase {
  const char* what;
  Start start;
  // Kept as raw text because some bodies are not valid JSON or not valid UTF-8 and could not be
  // held as a Json value.
  std::string body;  // framed as it is
  // Null when the message has no usable id; otherwise the id comes back with its own type, number
  // or string.
  Json id;           // the id the error answers
  int code;
};

// The codes follow the order of the checks: -32700 for text that does not parse, -32600 for a
// message that is no valid request or comes in the wrong phase, -32601 for an unknown method and
// -32602 for bad params. The phase is checked before the method is looked up, so the unknown
// method nosuch gets -32002 before initialize and -32600 after shutdown, not -32601. A
// notification normally gets no reply, but one whose params are a string is no valid message and
// is answered with a null id.
const ErrorCase kErrorCases[] = {
    {"no JSON", Start::kInitialized, "{\"jsonrpc\":", nullptr, -32700},
    {"not even text", Start::kInitialized, "\xFF\xFE", nullptr, -32700},
    {"a string that is no UTF-8", Start::kInitialized, "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"\xC3\"}", nullptr,
     -32700},
    {"a batch", Start::kInitialized, "[{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"shutdown\"}]", nullptr, -32600},
    {"a number", Start::kInitialized, "42", nullptr, -32600},
    {"an id that is no integer", Start::kInitialized, R"({"jsonrpc":"2.0","id":1.5,"method":"shutdown"})", nullptr,
     -32600},
    {"an id that is null", Start::kInitialized, R"({"jsonrpc":"2.0","id":null,"method":"shutdown"})", nullptr, -32600},
    {"an id that is an object", Start::kInitialized, R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})", nullptr,
     -32600},
    {"no jsonrpc", Start::kInitialized, R"({"id":3,"method":"shutdown"})", 3, -32600},
    {"another jsonrpc", Start::kInitialized, R"({"jsonrpc":"1.0","id":"three","method":"shutdown"})", "three", -32600},
    {"no method", Start::kInitialized, R"({"jsonrpc":"2.0","id":3})", 3, -32600},
    {"a method that is no string", Start::kInitialized, R"({"jsonrpc":"2.0","id":3,"method":7})", 3, -32600},
    {"params that are a number", Start::kInitialized, R"({"jsonrpc":"2.0","id":3,"method":"shutdown","params":1})", 3,
     -32600},
    {"a notification with params that are a string", Start::kInitialized,
     R"({"jsonrpc":"2.0","method":"initialized","params":"x"})", nullptr, -32600},
    {"a notification's method as a request", Start::kInitialized,
     R"({"jsonrpc":"2.0","id":3,"method":"textDocument/didOpen","params":{}})", 3, -32600},
    {"an unknown method", Start::kInitialized, R"({"jsonrpc":"2.0","id":3,"method":"textDocument/unknown"})", 3,
     -32601},
    {"an unknown $/ method", Start::kInitialized, R"({"jsonrpc":"2.0","id":3,"method":"$/unknown"})", 3, -32601},
    {"a second initialize", Start::kInitialized,
     R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})", 1, -32600},
    {"a request before initialize", Start::kFresh, R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})", 3, -32002},
    {"an unknown request before initialize", Start::kFresh, R"({"jsonrpc":"2.0","id":"x","method":"nosuch"})", "x",
     -32002},
    {"initialize without params", Start::kFresh, R"({"jsonrpc":"2.0","id":3,"method":"initialize"})", 3, -32602},
    {"initialize with params that are an array", Start::kFresh,
     R"({"jsonrpc":"2.0","id":3,"method":"initialize","params":[]})", 3, -32602},
    {"position encodings that are no array", Start::kFresh,
     R"({"jsonrpc":"2.0","id":3,"method":"initialize","params":{"capabilities":{"general":{"positionEncodings":"utf-8"}}}})",
     3, -32602},
    {"capabilities that are no object", Start::kFresh,
     R"({"jsonrpc":"2.0","id":3,"method":"initialize","params":{"capabilities":5}})", 3, -32602},
    {"a request after shutdown", Start::kShutDown, R"({"jsonrpc":"2.0","id":3,"method":"nosuch"})", 3, -32600},
    {"shutdown after shutdown", Start::kShutDown, R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})", 3, -32600},
    {"initialize after shutdown", Start::kShutDown,
     R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})", 1, -32600},
};

TEST(JsonRpc, AnswersEachFaultyRequestWithItsErrorCode) {
  for (const ErrorCase& test : kErrorCases) {
    SCOPED_TRACE(test.what);
    const std::string prelude = Prelude(test.start);
    // Runs the prelude alone to count its answers, so the check below can demand exactly one more,
    // whatever the phase.
    const std::size_t answered = RunSession({prelude}).messages.size();
    const SessionRun run = RunSession({prelude + FrameMessage(test.body)});
    // Fatal, because the last message is only the reply under test if the count is right, and
    // there would be no last message in an empty list.
    ASSERT_EQ(run.messages.size(), answered + 1) << run.log;
    const Json& reply = run.messages.back();
    EXPECT_EQ(reply["jsonrpc"], "2.0");
    EXPECT_EQ(reply["id"], test.id);
    EXPECT_EQ(reply["error"]["code"], test.code) << reply.dump();
    EXPECT_TRUE(reply["error"]["message"].is_string());
    // A reply carries either an error or a result, not both.
    EXPECT_FALSE(reply.contains("result"));
  }
}

// The message gives the path from params down to the faulty element, with an index from zero: the
// number 8 is the second entry and so [1].
TEST(JsonRpc, NamesTheFieldThatIsWrongInBadParams) {
  const SessionRun run = RunSession({Chunk(
      {RequestMessage(4, "initialize", {{"capabilities", {{"general", {{"positionEncodings", {"utf-8", 8}}}}}}})})});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0]["error"]["message"], "params.capabilities.general.positionEncodings[1]: not a string");
}

struct EncodingCase {
  Json offered;  // general.positionEncodings, or null for none
  const char* chosen;
};

// utf-8 is taken wherever it stands in the list. In every other case the answer is utf-16, even if
// the client offered only utf-32, and names are compared with their case, so UTF-8 does not count.
TEST(Lifecycle, InitializeAnswersTheCapabilitiesAndChoosesUtf8WhenOffered) {
  const EncodingCase cases[] = {
      {nullptr, "utf-16"},
      {Json::array(), "utf-16"},
      {{"utf-16"}, "utf-16"},
      {{"utf-16", "utf-8"}, "utf-8"},
      {{"utf-32", "utf-8"}, "utf-8"},
      {{"utf-32"}, "utf-16"},
      {{"UTF-8"}, "utf-16"},
  };
  for (const EncodingCase& test : cases) {
    SCOPED_TRACE(test.offered.dump());
    Json capabilities = Json::object();
    // For a null offer the whole `general` object is left out, which is the case of a client that
    // says nothing about encodings.
    if (!test.offered.is_null()) capabilities["general"]["positionEncodings"] = test.offered;
    const SessionRun run = RunSession({Chunk({RequestMessage(7, "initialize", {{"capabilities", capabilities}})})});
    ASSERT_EQ(run.messages.size(), 1u);
    // The whole reply is compared, so a capability that is added or dropped fails here too. A
    // change value of 2 announces incremental document updates.
    const Json expected = {
        {"jsonrpc", "2.0"},
        {"id", 7},
        {"result",
         {{"capabilities",
           {{"positionEncoding", test.chosen},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}}}},
          {"serverInfo", {{"name", "trevanik"}, {"version", "9.9"}}}}}};
    EXPECT_EQ(run.messages[0], expected);
  }
}

TEST(Lifecycle, ShutdownAnswersNullAndExitEndsWithStatus0) {
  // The request behind exit is in a chunk of its own, so the run can tell whether the server went
  // on reading after exit.
  const SessionRun run = RunSession({Chunk({kInitialize, NotificationMessage("initialized"),
                                            RequestMessage("s", "shutdown"), NotificationMessage("exit")}),
                                     Chunk({RequestMessage(9, "nosuch")})});
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.outcome.end, ServerEnd::kExit);
  // One answer each for initialize and shutdown; the two notifications get none, and neither does
  // the request after exit.
  ASSERT_EQ(run.messages.size(), 2u);
  EXPECT_EQ(run.messages[1], (Json{{"jsonrpc", "2.0"}, {"id", "s"}, {"result", nullptr}}));
  EXPECT_FALSE(run.inputConsumed);  // nothing after exit is carried out
}

// The status depends on whether shutdown was received, not on how the session ends: 0 with it and
// 1 without it, both for exit and for the end of the input. An exit that carries an id is a
// request and does not end the session.
TEST(Lifecycle, EndsOnlyAtExitOrTheEndOfTheInputWithItsStatus) {
  const struct {
    const char* what;
    std::vector<Json> messages;
    int status;
    ServerEnd end;
  } cases[] = {
      {"exit without shutdown", {kInitialize, NotificationMessage("exit")}, 1, ServerEnd::kExit},
      {"exit before initialize", {NotificationMessage("exit")}, 1, ServerEnd::kExit},
      {"exit after shutdown, with params",
       {kInitialize, RequestMessage(2, "shutdown"), NotificationMessage("exit", {{"x", 1}})},
       0,
       ServerEnd::kExit},
      {"the end of the input after shutdown", {kInitialize, RequestMessage(2, "shutdown")}, 0, ServerEnd::kEndOfInput},
      {"the end of the input without shutdown", {kInitialize}, 1, ServerEnd::kEndOfInput},
      {"no input", {}, 1, ServerEnd::kEndOfInput},
      {"exit as a request is no exit", {kInitialize, RequestMessage(3, "exit")}, 1, ServerEnd::kEndOfInput},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const SessionRun run = RunSession({Chunk(test.messages)});
    EXPECT_EQ(run.outcome.status, test.status);
    EXPECT_EQ(run.outcome.end, test.end);
  }
}

// Both dropped messages are well-formed, so the phase alone is the reason, and the log names it.
// The two messages counted at the end are the replies to initialize and shutdown.
TEST(Lifecycle, NotificationsBeforeInitializeAndAfterShutdownAreDropped) {
  testing::SessionRun run =
      RunSession({Chunk({testing::OpenMessage("file:///a.h51", "NOP"), kInitialize, RequestMessage(2, "shutdown"),
                         testing::OpenMessage("file:///b.h51", "NOP")})});
  EXPECT_NE(run.log.find("dropped textDocument/didOpen before initialize"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("dropped textDocument/didOpen after shutdown"), std::string::npos) << run.log;
  EXPECT_EQ(run.messages.size(), 2u);
}

TEST(JsonRpc, TakesWhatNeedsNoAnswerWithoutAnAnswer) {
  // The closing shutdown request shows that the server still works after all the messages before
  // it. Bad params inside a known notification are only logged, whereas params of a wrong kind
  // altogether, such as a string, are answered with an error.
  const SessionRun run = RunSession(
      {Chunk({kInitialize}) +
       Chunk({NotificationMessage("$/cancelRequest", {{"id", 1}}),
              NotificationMessage("$/cancelRequest", {{"id", "x"}}),
              NotificationMessage("$/setTrace", {{"value", "off"}}),
              NotificationMessage("workspace/didChangeConfiguration", {{"settings", nullptr}}),
              Json{{"jsonrpc", "2.0"}, {"id", 5}, {"result", nullptr}},
              Json{{"jsonrpc", "2.0"}, {"id", 6}, {"error", {{"code", 1}, {"message", "x"}}}},
              NotificationMessage("$/cancelRequest", {{"id", true}}),
              NotificationMessage("textDocument/didOpen", {{"textDocument", 1}}), RequestMessage(2, "shutdown")})});
  ASSERT_EQ(run.messages.size(), 2u) << run.log;  // initialize and shutdown only
  EXPECT_EQ(run.messages[1]["id"], 2);
  // Each entry is searched for on its own, so the order of the log does not matter here.
  for (const char* logged :
       {"ignored the notification $/setTrace", "ignored the notification workspace/didChangeConfiguration",
        "a response to no request of this server: id 5", "$/cancelRequest: params.id: not an integer",
        "textDocument/didOpen: params.textDocument: not an object"}) {
    EXPECT_NE(run.log.find(logged), std::string::npos) << logged << "\n" << run.log;
  }
}

// The first header has no usable length, so the end of its body is unknown; the server skips the
// {} and picks up at the next Content-Length header, which belongs to initialize. The last message
// promises nine bytes and brings one, so it is logged and not answered.
TEST(JsonRpc, LogsFramingErrorsAndGoesOnWithTheNextMessage) {
  const SessionRun run =
      RunSession({"Content-Length: x\r\n\r\n{}" + Chunk({kInitialize}) + "Content-Length: 9\r\n\r\n{"});
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0]["id"], 1);
  EXPECT_NE(
      run.log.find("trevanik: framing error: bad Content-Length 'x'; skipped to the next Content-Length header\n"),
      std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("the input ended inside a message"), std::string::npos) << run.log;
}

// The URI holds a line feed followed by the log's own prefix. Written as it is, it would look like
// a second entry, so control characters appear as \x and two hexadecimal digits.
TEST(JsonRpc, KeepsEachLogEntryOnOneLine) {
  const SessionRun run = RunSession({Chunk({kInitialize, testing::CloseMessage("file:///a\ntrevanik: b\r\x01")})});
  EXPECT_NE(run.log.find("trevanik: textDocument/didClose: file:///a\\x0Atrevanik: b\\x0D\\x01 is not open\n"),
            std::string::npos)
      << run.log;
  EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), 2) << run.log;  // started, and the close
}

// Both replies are lost, yet shutdown still counts, which is why exit gives status 0. The failure
// is logged for the first lost reply and not repeated for the second.
TEST(JsonRpc, LogsWhenTheOutputIsGoneAndServesOn) {
  MemoryMessageStream stream;
  // Set before the server runs, so even the first reply cannot be written.
  stream.FailOutput();
  stream.AddInput(Chunk({kInitialize, RequestMessage(2, "shutdown"), NotificationMessage("exit")}));
  const ServerOutcome outcome = ServeMessages(stream, nullptr, "1");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.end, ServerEnd::kExit);
  const std::string lost = "cannot write to standard output";
  ASSERT_NE(stream.Log().find(lost), std::string::npos) << stream.Log();
  // Searches again from one character behind the first hit; a second hit would mean a second
  // entry.
  EXPECT_EQ(stream.Log().find(lost, stream.Log().find(lost) + 1), std::string::npos) << "logged once";
}

// Reading, checking or releasing such a value with one nested call per level would exhaust the
// call stack, so each step has to manage without recursion of that depth. The value is sent as a
// whole message, inside a request and inside a notification, to take it through different paths.
TEST(JsonRpc, TakesValuesNestedAMillionDeep) {
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  const SessionRun run = RunSession({Chunk({kInitialize}) + FrameMessage(deep) +
                                     FrameMessage(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"capabilities":)" +
                                                  deep + "}}") +
                                     FrameMessage(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)" +
                                                  deep + "}}")});
  // The replies are those to the first initialize, to the bare array and to the second initialize;
  // the notification only leaves a log entry.
  ASSERT_EQ(run.messages.size(), 3u);
  EXPECT_EQ(run.messages[1]["error"]["code"], -32600);
  // A second initialize with valid params gets -32600. Here the capabilities are an array, and
  // -32602 shows that the params are checked before the phase in which initialize arrives.
  EXPECT_EQ(run.messages[2]["error"]["code"], -32602);
  // Prints only the start of the log, so a failure stays readable even if the log has grown very
  // long.
  EXPECT_NE(run.log.find("params.textDocument: not an object"), std::string::npos) << run.log.substr(0, 2000);
}

}  // namespace
}  // namespace trevanik::lsp
