// language_server.h - the language server's protocol state: lifecycle, open documents, what to analyse
//
// Its handlers take and give protocol types (protocol.h); the JSON-RPC ring
// (dispatch.h) calls them through its table of methods, and tests call them
// directly. The features that run the assembler plug in as a
// DocumentAnalysis.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "lsp/documents.h"
#include "lsp/protocol.h"

namespace trevanik::lsp {

// What the server sends the client unasked, and its log.
class ClientChannel {
 public:
  virtual ~ClientChannel() = default;
  virtual void PublishDiagnostics(const PublishDiagnosticsParams& params) = 0;
  // A line for the log (standard error), never for the client.
  virtual void Log(std::string_view text) = 0;
};

// The features built on the assembler. The server reads all the input that
// is waiting, carrying out every message, and only then calls these, once
// for each document that changed or closed since the last call, so that
// they work on the newest texts and not on every keystroke.
//
// The server is built with no analysis (nullptr) for now: it keeps the
// documents in step and publishes nothing.
class DocumentAnalysis {
 public:
  virtual ~DocumentAnalysis() = default;
  // `document` was opened, edited, or saved with another text; `documents`
  // holds every open document.
  virtual void Analyze(const Document& document, const DocumentStore& documents, ClientChannel& client) = 0;
  // The document of `uri` was closed and is not open again.
  virtual void Forget(std::string_view uri, const DocumentStore& documents, ClientChannel& client) = 0;
};

enum class LifecyclePhase {
  kUninitialized,  // only initialize and exit are taken
  kRunning,        // initialize has been answered
  kShutDown,       // shutdown has been answered: only exit is taken
  kExited,
};

// Where the server is in its life, and what initialize settled.
struct Lifecycle {
  LifecyclePhase phase = LifecyclePhase::kUninitialized;
  bool shutDown = false;  // shutdown was answered (also once exited)
  PositionEncoding encoding = PositionEncoding::kUtf16;
  void Reset() { *this = Lifecycle(); }
};

// The documents changed or closed since the analysis last saw them.
struct PendingAnalysis {
  std::set<std::string, std::less<>> changed;
  std::set<std::string, std::less<>> closed;
  void Reset() {
    changed.clear();
    closed.clear();
  }
};

inline constexpr std::string_view kServerName = "trevanik";

class LanguageServer {
 public:
  // `analysis` may be nullptr: no analysis.
  LanguageServer(ClientChannel& client, DocumentAnalysis* analysis, std::string version);

  // initialize, initialized, shutdown, exit.
  Reply<InitializeResult> Initialize(const InitializeParams& params);
  void Initialized() {}
  Reply<NullResult> Shutdown();
  void Exit();

  // Document synchronization.
  void DidOpen(const DidOpenTextDocumentParams& params);
  void DidChange(const DidChangeTextDocumentParams& params);
  void DidClose(const DidCloseTextDocumentParams& params);
  void DidSave(const DidSaveTextDocumentParams& params);

  // $/cancelRequest: every request is answered as soon as it is read, so a
  // cancellation always comes after its answer; nothing is left to cancel.
  void CancelRequest(const CancelParams&) {}

  // The end of a batch of input: the analysis sees what changed and closed.
  void AnalyzeChanges();

  LifecyclePhase Phase() const { return lifecycle_.phase; }
  PositionEncoding Encoding() const { return lifecycle_.encoding; }
  // The status the program ends with: 0 when shutdown was answered.
  int ExitStatus() const { return lifecycle_.shutDown ? 0 : 1; }
  const DocumentStore& Documents() const { return documents_; }
  ClientChannel& Client() { return client_; }

 private:
  void MarkChanged(const std::string& uri);
  void MarkClosed(const std::string& uri);

  ClientChannel& client_;
  DocumentAnalysis* analysis_;
  std::string version_;
  Lifecycle lifecycle_;
  DocumentStore documents_;
  PendingAnalysis pending_;
};

}  // namespace trevanik::lsp
