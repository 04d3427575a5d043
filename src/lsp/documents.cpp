// documents.cpp - the documents the client has open: the one owner of their unsaved texts
#include "lsp/documents.h"

#include "lsp/positions.h"
#include "lsp/uri.h"

namespace trevanik::lsp {

// Keeps whole texts in a map ordered by URI and patches them in place as edits arrive. Open
// overwrites every field of an existing entry, Change and Save work only on entries already there,
// and Close or a failed Change erases them. References and pointers handed out stay valid until
// their own entry is erased, since map nodes do not move.
const Document& DocumentStore::Open(const TextDocumentItem& item) {
  Document& document = documents_[item.uri];
  document.uri = item.uri;
  document.path = PathOfUri(item.uri);
  document.languageId = item.languageId;
  document.version = item.version;
  document.text = item.text;
  return document;
}

std::optional<std::string> DocumentStore::Change(const VersionedTextDocumentIdentifier& identifier,
                                                 const std::vector<TextDocumentContentChangeEvent>& changes,
                                                 PositionEncoding encoding) {
  const auto found = documents_.find(identifier.uri);
  if (found == documents_.end()) return "a change of " + identifier.uri + ", which is not open";
  Document& document = found->second;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Each range is read against the text left by the changes before it, so their order matters.
    if (!ApplyEdit(document.text, changes[i].range, changes[i].text, encoding)) {
      // Changes before `i` are already in the text and are not undone, so the entry goes;
      // `document` dangles from here on.
      documents_.erase(found);
      return "change " + std::to_string(i) + " of " + identifier.uri +
             " has a range that ends before it starts; the document is closed until it is opened again";
    }
  }
  document.version = identifier.version;
  return std::nullopt;
}

bool DocumentStore::Save(std::string_view uri, const std::optional<std::string>& text) {
  const auto found = documents_.find(uri);
  if (found == documents_.end() || !text || *text == found->second.text) return false;
  // The version stays as it was: a save brings none.
  found->second.text = *text;
  return true;
}

bool DocumentStore::Close(std::string_view uri) {
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return false;
  documents_.erase(found);
  return true;
}

const Document* DocumentStore::Find(std::string_view uri) const {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

void DocumentStore::ForEach(const std::function<void(const Document&)>& visit) const {
  for (const auto& [uri, document] : documents_) visit(document);
}

}  // namespace trevanik::lsp
