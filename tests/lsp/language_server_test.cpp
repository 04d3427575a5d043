// language_server_test.cpp - the server's handlers on protocol types, and the analysis once per batch of input
#include "lsp/language_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/lsp_session.h"

namespace trevanik::lsp {
namespace {

using testing::ChangeMessage;
using testing::Chunk;
using testing::CloseMessage;
using testing::kInitialize;
using testing::OpenMessage;
using testing::RunSession;

// Records what the analysis is told: "analyze URI vVERSION TEXT", "forget URI".
class RecordingAnalysis final : public DocumentAnalysis {
 public:
  void Analyze(const Document& document, const DocumentStore& documents, ClientChannel&) override {
    events.push_back("analyze " + document.uri + " v" + std::to_string(document.version) + " " + document.text);
    // The addresses are compared: the analysis gets the stored document itself, not a copy of it.
    EXPECT_EQ(documents.Find(document.uri), &document);
  }
  void Forget(std::string_view uri, const DocumentStore& documents, ClientChannel&) override {
    events.push_back("forget " + std::string(uri));
    // The document has already left the store when the analysis is told to forget it, so its text
    // cannot be looked up here any more.
    EXPECT_EQ(documents.Find(uri), nullptr);
  }
  std::vector<std::string> events;
};

// Keeps what the server sends unasked.
class RecordingClient final : public ClientChannel {
 public:
  void PublishDiagnostics(const PublishDiagnosticsParams& params) override { published.push_back(params); }
  void Log(std::string_view text) override { log += std::string(text) + "\n"; }
  std::vector<PublishDiagnosticsParams> published;
  std::string log;
};

using Events = std::vector<std::string>;

// A server called directly, initialized, with one document open and seen.
class ServerWithADocument : public ::testing::Test {
 protected:
  // Initialize comes first, then the document is opened and analyzed. The events are cleared at
  // the end, so each test sees only those that it causes itself.
  void SetUp() override {
    server_.Initialize({});
    server_.DidOpen({{"file:///a.h51", "trevanik", 1, "NOP"}});
    server_.AnalyzeChanges();
    analysis_.events.clear();
  }

  RecordingAnalysis analysis_;
  RecordingClient client_;
  // The server is given the client and the analysis above, so it is declared after them: members
  // are built in this order and destroyed in reverse.
  LanguageServer server_{client_, &analysis_, "1"};
};

TEST(DocumentAnalysis, SeesEachChangedDocumentOnceABatchWithItsNewestText) {
  RecordingAnalysis analysis;
  // Each chunk is one batch, and the analysis runs once its messages are handled. In the first
  // batch a.h51 goes from NOP to NOP with a line end and then to END, but only version 3 is
  // analyzed.
  const auto run = RunSession(
      {Chunk({kInitialize, OpenMessage("file:///a.h51", "NOP"), OpenMessage("file:///b.h51", "RET"),
              ChangeMessage(
                  "file:///a.h51", 2,
                  {{{"range", {{"start", {{"line", 0}, {"character", 3}}}, {"end", {{"line", 0}, {"character", 3}}}}},
                    {"text", "\n"}}}),
              ChangeMessage("file:///a.h51", 3, {{{"text", "END"}}})}),
       Chunk({ChangeMessage("file:///b.h51", 2, {{{"text", "RETI"}}}), CloseMessage("file:///a.h51")}),
       Chunk({CloseMessage("file:///b.h51"), OpenMessage("file:///b.h51", "AGAIN", 7)}),
       Chunk({OpenMessage("untitled:1", "X"), CloseMessage("untitled:1")}),
       Chunk({testing::RequestMessage(2, "shutdown")})},
      &analysis);
  // Documents to forget are reported before those to analyze, even though batch 2 changes b.h51
  // before it closes a.h51. Closing and opening again within one batch gives only an analysis of
  // the new text. A document opened and closed in one batch is never analyzed, yet it is still
  // forgotten. The shutdown adds no event.
  EXPECT_EQ(analysis.events, (Events{"analyze file:///a.h51 v3 END", "analyze file:///b.h51 v1 RET",  // batch 1
                                     "forget file:///a.h51", "analyze file:///b.h51 v2 RETI",         // batch 2
                                     "analyze file:///b.h51 v7 AGAIN",                                // batch 3
                                     "forget untitled:1"}))                                           // batch 4
      << run.log;
}

TEST_F(ServerWithADocument, SeesNothingForMessagesThatChangeNoText) {
  // A save without a text, or with the text already stored, changes nothing and so must not cause
  // an analysis.
  server_.DidSave({{"file:///a.h51"}, std::nullopt});
  server_.DidSave({{"file:///a.h51"}, "NOP"});
  server_.DidClose({{"file:///never-opened.h51"}});
  // A change does not open a document: the text X is not stored and nothing is analyzed.
  server_.DidChange({{"file:///never-opened.h51", 2}, {{std::nullopt, "X"}}});
  server_.AnalyzeChanges();
  EXPECT_EQ(analysis_.events, Events{});
  server_.DidSave({{"file:///a.h51"}, "RET"});
  server_.AnalyzeChanges();
  // The version stays 1, because a save brings a text but no version.
  EXPECT_EQ(analysis_.events, Events{"analyze file:///a.h51 v1 RET"});
  // Messages about documents that are not open leave a line in the log, and the server goes on.
  EXPECT_NE(client_.log.find("didClose: file:///never-opened.h51 is not open"), std::string::npos) << client_.log;
  EXPECT_NE(client_.log.find("didChange: a change of file:///never-opened.h51, which is not open"),
            std::string::npos)
      << client_.log;
}

TEST_F(ServerWithADocument, ForgetsADocumentThatAChangeCannotFollow) {
  // The range starts at column 2 and ends at column 1, so the store refuses the change and closes
  // the document.
  server_.DidChange({{"file:///a.h51", 2}, {{Range{{0, 2}, {0, 1}}, "X"}}});
  server_.AnalyzeChanges();
  // The analysis hears of this just as if the client had closed the document, so it can drop what
  // it published.
  EXPECT_EQ(analysis_.events, Events{"forget file:///a.h51"});
  EXPECT_EQ(server_.Documents().Count(), 0u);
  EXPECT_NE(client_.log.find("ends before it starts"), std::string::npos) << client_.log;
}

TEST(DocumentAnalysis, EditsCountInTheEncodingThatInitializeChose) {
  const std::string grin = "\xF0\x9F\x98\x80";
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8);
    RecordingAnalysis analysis;
    RecordingClient client;
    LanguageServer server(client, &analysis, "1");
    InitializeParams params;
    // Without this the client offers no encoding, and the server has to fall back to UTF-16.
    if (utf8) params.positionEncodings = {PositionEncoding::kUtf8};
    server.Initialize(params);
    EXPECT_EQ(server.Encoding(), utf8 ? PositionEncoding::kUtf8 : PositionEncoding::kUtf16);
    server.DidOpen({{"file:///a.h51", "trevanik", 1, "DB '" + grin + "'"}});
    // After the pair: 2 units in UTF-16, 4 bytes in UTF-8.
    const std::uint32_t after = 4 + (utf8 ? 4 : 2);
    // The four characters before the pair put the insertion at column 8 in UTF-8 and at column 6
    // in UTF-16, in both cases before the closing quote. With the encodings mixed up, 8 would lie
    // past the end of the 7 units, and 6 would fall inside the four bytes of the character.
    server.DidChange({{"file:///a.h51", 2}, {{Range{{0, after}, {0, after}}, ",'!"}}});
    server.AnalyzeChanges();
    EXPECT_EQ(analysis.events, Events{"analyze file:///a.h51 v2 DB '" + grin + ",'!'"});
  }
}

// An analysis that publishes one diagnostic for each document it sees.
class PublishingAnalysis final : public DocumentAnalysis {
 public:
  void Analyze(const Document& document, const DocumentStore&, ClientChannel& client) override {
    client.PublishDiagnostics(
        {document.uri,
         document.version,
         {{{{1, 8}, {1, 14}}, DiagnosticSeverity::kError, "U", "trevanik", "Undefined symbol referenced: NOSUCH"}}});
  }
  void Forget(std::string_view uri, const DocumentStore&, ClientChannel& client) override {
    // An empty list makes the editor remove the diagnostics it still shows for the document.
    client.PublishDiagnostics({std::string(uri), std::nullopt, {}});
  }
};

TEST(DocumentAnalysis, PublishesDiagnosticsThroughTheConnection) {
  PublishingAnalysis analysis;
  // Opening and closing are in separate chunks on purpose: in one chunk the document would be gone
  // before the analysis ran, and only Forget would be called.
  const auto run =
      RunSession({Chunk({kInitialize, OpenMessage("file:///a.h51", "NOP", 5)}), Chunk({CloseMessage("file:///a.h51")})},
                 &analysis);
  // The first message is the reply to initialize; the other two come from Analyze and Forget. The
  // test must stop here on another count, since the messages are read by index.
  ASSERT_EQ(run.messages.size(), 3u);
  const Json range = {{"start", {{"line", 1}, {"character", 8}}}, {"end", {{"line", 1}, {"character", 14}}}};
  EXPECT_EQ(run.messages[1], (Json{{"jsonrpc", "2.0"},
                                   {"method", "textDocument/publishDiagnostics"},
                                   {"params",
                                    {{"uri", "file:///a.h51"},
                                     {"version", 5},
                                     {"diagnostics",
                                      {{{"range", range},
                                        {"severity", 1},
                                        {"code", "U"},
                                        {"source", "trevanik"},
                                        {"message", "Undefined symbol referenced: NOSUCH"}}}}}}}));
  // The whole object is compared, so a missing version has to be left out, not written as null,
  // while the empty list of diagnostics has to be written.
  EXPECT_EQ(run.messages[2]["params"], (Json{{"uri", "file:///a.h51"}, {"diagnostics", Json::array()}}));
}

}  // namespace
}  // namespace trevanik::lsp
