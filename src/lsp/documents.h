// documents.h - the documents the client has open: the one owner of their unsaved texts
//
// Keyed by URI. Each holds the newest text the client has sent and its
// version; edits are applied here, so that everything else sees whole
// texts. A document of a file: URI knows its path; others (untitled
// buffers, other schemes) have none.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/protocol.h"

namespace trevanik::lsp {

struct Document {
  std::string uri;
  std::optional<std::string> path;  // the file a file: URI names
  std::string languageId;
  std::int64_t version = 0;
  std::string text;
};

class DocumentStore {
 public:
  // Opens the document, or replaces it when it is open already.
  const Document& Open(const TextDocumentItem& item);

  // Applies the changes in order and takes the new version. Answers what
  // went wrong, if anything: the document is not open, or a change has a
  // range that ends before it starts (then the document is closed: its text
  // is no longer the client's).
  std::optional<std::string> Change(const VersionedTextDocumentIdentifier& document,
                                    const std::vector<TextDocumentContentChangeEvent>& changes,
                                    PositionEncoding encoding);

  // Takes the saved text, when the client sent one. Answers whether the
  // text changed; false too when the document is not open.
  bool Save(std::string_view uri, const std::optional<std::string>& text);

  // Answers whether the document was open.
  bool Close(std::string_view uri);

  const Document* Find(std::string_view uri) const;
  std::size_t Count() const { return documents_.size(); }
  // Calls `visit` for every open document, in the order of their URIs.
  void ForEach(const std::function<void(const Document&)>& visit) const;

  void Reset() { documents_.clear(); }

 private:
  std::map<std::string, Document, std::less<>> documents_;
};

}  // namespace trevanik::lsp
