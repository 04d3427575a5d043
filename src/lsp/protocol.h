// protocol.h - the language server protocol's types, as the server's handlers take and give them
//
// Plain structs, one per protocol type the server reads or writes, with the
// protocol's own field names. protocol_json.h maps them from and to JSON,
// once, for the JSON-RPC ring; nothing else sees JSON.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace trevanik::lsp {

// The codes of JSON-RPC errors and of the protocol's own.
enum class ErrorCode : int {
  kParseError = -32700,            // the body is no JSON
  kInvalidRequest = -32600,        // no valid request, or one the server cannot take now
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,  // a request before initialize
};

// What a failed request answers.
struct ResponseError {
  ErrorCode code = ErrorCode::kInternalError;
  std::string message;
};

// A request's answer: its result, or an error.
template <typename Result>
using Reply = std::variant<Result, ResponseError>;

// The result of a request that answers null.
struct NullResult {};

// How the character of a position counts: in UTF-16 code units (the
// protocol's default) or in UTF-8 bytes.
enum class PositionEncoding { kUtf16, kUtf8 };

struct Position {
  std::uint32_t line = 0;       // from 0
  std::uint32_t character = 0;  // from 0, in the units of the encoding
  auto operator<=>(const Position&) const = default;
};

struct Range {
  Position start;
  Position end;  // just after the last character
  bool operator==(const Range&) const = default;
};

struct TextDocumentItem {
  std::string uri;
  std::string languageId;
  std::int64_t version = 0;
  std::string text;
};

struct TextDocumentIdentifier {
  std::string uri;
};

struct VersionedTextDocumentIdentifier {
  std::string uri;
  std::int64_t version = 0;
};

// One change of a didChange: the range replaced, or the whole text when
// there is none.
struct TextDocumentContentChangeEvent {
  std::optional<Range> range;
  std::string text;
};

struct DidOpenTextDocumentParams {
  TextDocumentItem textDocument;
};

struct DidChangeTextDocumentParams {
  VersionedTextDocumentIdentifier textDocument;
  std::vector<TextDocumentContentChangeEvent> contentChanges;  // applied in order
};

struct DidCloseTextDocumentParams {
  TextDocumentIdentifier textDocument;
};

struct DidSaveTextDocumentParams {
  TextDocumentIdentifier textDocument;
  std::optional<std::string> text;  // when the client sends it
};

// $/cancelRequest: the id of the request, a number or a string.
struct CancelParams {
  std::variant<std::int64_t, std::string> id;
};

// Of the client's initialize parameters, what the server uses.
struct InitializeParams {
  // capabilities.general.positionEncodings: those the server knows, in the
  // client's order of preference (the names of others are dropped).
  std::vector<PositionEncoding> positionEncodings;
};

// textDocumentSync: open and close, incremental changes, save without text.
inline constexpr int kSyncIncremental = 2;

struct TextDocumentSyncOptions {
  bool openClose = true;
  int change = kSyncIncremental;
  bool saveIncludesText = false;  // save: {includeText}
};

struct ServerCapabilities {
  PositionEncoding positionEncoding = PositionEncoding::kUtf16;
  TextDocumentSyncOptions textDocumentSync;
};

struct ServerInfo {
  std::string name;
  std::string version;
};

struct InitializeResult {
  ServerCapabilities capabilities;
  ServerInfo serverInfo;
};

enum class DiagnosticSeverity : int { kError = 1, kWarning = 2, kInformation = 3, kHint = 4 };

struct Diagnostic {
  Range range;
  DiagnosticSeverity severity = DiagnosticSeverity::kError;
  std::string code;
  std::string source;
  std::string message;
};

struct PublishDiagnosticsParams {
  std::string uri;
  std::optional<std::int64_t> version;  // the version of the text the diagnostics are about
  std::vector<Diagnostic> diagnostics;
};

}  // namespace trevanik::lsp
