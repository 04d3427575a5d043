// protocol_json.h - the one mapping between JSON and the protocol types of protocol.h
//
// Included only by the JSON-RPC ring (dispatch.cpp) and protocol_json.cpp:
// the rest of the server sees protocol types, never JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/protocol.h"

namespace trevanik::lsp {

using Json = nlohmann::json;

// Thrown by Read when a value is not what its protocol type needs; the
// message names the field, e.g. "params.textDocument.version: not an integer".
struct BadParams {
  std::string message;
};

// Reading: `path` names the value in messages.
void Read(const Json& json, InitializeParams& out, const std::string& path);
void Read(const Json& json, DidOpenTextDocumentParams& out, const std::string& path);
void Read(const Json& json, DidChangeTextDocumentParams& out, const std::string& path);
void Read(const Json& json, DidCloseTextDocumentParams& out, const std::string& path);
void Read(const Json& json, DidSaveTextDocumentParams& out, const std::string& path);
void Read(const Json& json, CancelParams& out, const std::string& path);

// Writing.
Json ToJson(const NullResult& result);
Json ToJson(const InitializeResult& result);
Json ToJson(const PublishDiagnosticsParams& params);

// The protocol's name of an encoding: "utf-16", "utf-8".
std::string EncodingName(PositionEncoding encoding);

}  // namespace trevanik::lsp
