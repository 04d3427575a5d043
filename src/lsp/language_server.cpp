// language_server.cpp - the language server's protocol state: lifecycle, open documents, what to analyse
#include "lsp/language_server.h"

#include <algorithm>
#include <utility>

namespace trevanik::lsp {

// Handlers update the lifecycle and the document store at once, but only note in pending_ which
// URIs need analysis; AnalyzeChanges later hands over that batch. Initialize has to come before
// any edit, as it settles the encoding in which DidChange reads ranges. It is also the one handler
// here that checks the phase.
LanguageServer::LanguageServer(ClientChannel& client, DocumentAnalysis* analysis, std::string version)
    : client_(client), analysis_(analysis), version_(std::move(version)) {}

Reply<InitializeResult> LanguageServer::Initialize(const InitializeParams& params) {
  if (lifecycle_.phase != LifecyclePhase::kUninitialized) {
    return ResponseError{ErrorCode::kInvalidRequest, "initialize was answered already"};
  }
  // UTF-8 wins wherever it stands in the client's list; otherwise, also with an empty list, UTF-16
  // is used.
  const bool utf8 = std::find(params.positionEncodings.begin(), params.positionEncodings.end(),
                              PositionEncoding::kUtf8) != params.positionEncodings.end();
  lifecycle_.encoding = utf8 ? PositionEncoding::kUtf8 : PositionEncoding::kUtf16;
  lifecycle_.phase = LifecyclePhase::kRunning;
  InitializeResult result;
  result.capabilities.positionEncoding = lifecycle_.encoding;
  result.serverInfo = {std::string(kServerName), version_};
  return result;
}

Reply<NullResult> LanguageServer::Shutdown() {
  lifecycle_.phase = LifecyclePhase::kShutDown;
  // Exit overwrites the phase, so this separate flag is what lets ExitStatus still give 0
  // afterwards.
  lifecycle_.shutDown = true;
  return NullResult{};
}

void LanguageServer::Exit() { lifecycle_.phase = LifecyclePhase::kExited; }

void LanguageServer::DidOpen(const DidOpenTextDocumentParams& params) {
  documents_.Open(params.textDocument);
  MarkChanged(params.textDocument.uri);
}

void LanguageServer::DidChange(const DidChangeTextDocumentParams& params) {
  const std::string& uri = params.textDocument.uri;
  // Asked before the change, since a failed one erases the document; a URI that was not open must
  // not be marked closed.
  const bool wasOpen = documents_.Find(uri) != nullptr;
  if (const std::optional<std::string> fault = documents_.Change(params.textDocument, params.contentChanges,
                                                                 lifecycle_.encoding)) {
    client_.Log("textDocument/didChange: " + *fault);
    if (wasOpen) MarkClosed(uri);
    return;
  }
  MarkChanged(uri);
}

void LanguageServer::DidClose(const DidCloseTextDocumentParams& params) {
  if (!documents_.Close(params.textDocument.uri)) {
    client_.Log("textDocument/didClose: " + params.textDocument.uri + " is not open");
    return;
  }
  MarkClosed(params.textDocument.uri);
}

void LanguageServer::DidSave(const DidSaveTextDocumentParams& params) {
  // Save gives false both for a document that is not open and for an unchanged text, so the first
  // case is told apart here.
  if (documents_.Find(params.textDocument.uri) == nullptr) {
    client_.Log("textDocument/didSave: " + params.textDocument.uri + " is not open");
    return;
  }
  if (documents_.Save(params.textDocument.uri, params.text)) MarkChanged(params.textDocument.uri);
}

void LanguageServer::AnalyzeChanges() {
  PendingAnalysis batch = std::move(pending_);
  // A moved-from set has unspecified contents, so both are cleared explicitly. Without an analysis
  // the batch is simply dropped.
  pending_.Reset();
  if (analysis_ == nullptr) return;
  for (const std::string& uri : batch.closed) analysis_->Forget(uri, documents_, client_);
  for (const std::string& uri : batch.changed) {
    if (const Document* document = documents_.Find(uri)) analysis_->Analyze(*document, documents_, client_);
  }
}

// A URI sits in at most one set and the last event wins: closed and reopened within one batch, it
// is analysed but not forgotten.
void LanguageServer::MarkChanged(const std::string& uri) {
  pending_.closed.erase(uri);
  pending_.changed.insert(uri);
}

void LanguageServer::MarkClosed(const std::string& uri) {
  pending_.changed.erase(uri);
  pending_.closed.insert(uri);
}

}  // namespace trevanik::lsp
