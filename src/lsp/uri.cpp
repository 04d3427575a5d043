// uri.cpp - document URIs and the file paths they name
#include "lsp/uri.h"

#include <cstdint>

#include "lsp/ascii_case.h"

namespace trevanik::lsp {

namespace {

// Converts between file: URIs and absolute paths, byte by byte. PathOfUri strips scheme, query,
// fragment and host, then decodes the escapes; UriOfPath escapes what StaysUnescaped does not let
// through.
constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kLocalHost = "localhost";
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StaysUnescaped(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::optional<std::string> PathOfUri(std::string_view uri) {
  if (uri.size() < kFileScheme.size() || !EqualsIgnoringCase(uri.substr(0, kFileScheme.size()), kFileScheme)) {
    return std::nullopt;
  }
  std::string_view rest = uri.substr(kFileScheme.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {  // an authority: the host
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualsIgnoringCase(host, kLocalHost)) return std::nullopt;
    // A host with no slash after it leaves nothing, which the next check refuses.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" at the end is malformed. For "%20", 2 * 16 + 0 =
    // 32, a space.
    const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    const char decoded = static_cast<char>(high * 16 + low);
    if (decoded == '\0' || decoded == '/') return std::nullopt;
    path += decoded;
    i += 2;
  }
  return path;
}

std::string UriOfPath(std::string_view path) {
  std::string uri = "file://";
  for (const char c : path) {
    // Unsigned, so that bytes from 0x80 up index the digits rightly: 0xC3 gives 12 and 3, "%C3".
    const auto byte = static_cast<std::uint8_t>(c);
    if (StaysUnescaped(byte)) {
      uri += c;
    } else {
      uri += '%';
      uri += kHexDigits[byte >> 4];
      uri += kHexDigits[byte & 0x0F];
    }
  }
  return uri;
}

}  // namespace trevanik::lsp
