// uri.h - document URIs and the file paths they name
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trevanik::lsp {

// The absolute path that a file: URI names ("file:///home/me/a%20b.h51" is
// /home/me/a b.h51; the host may be empty or localhost; a query or fragment
// is no part of the path). Nothing for another scheme ("untitled:Untitled-1"),
// another host, a relative path, a malformed escape, and an escaped NUL or
// '/' (no file name holds one).
std::optional<std::string> PathOfUri(std::string_view uri);

// The file: URI of an absolute path: every byte but letters, digits,
// "-._~" and '/' escaped.
std::string UriOfPath(std::string_view path);

}  // namespace trevanik::lsp
