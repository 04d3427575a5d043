// protocol_json.cpp - the one mapping between JSON and the protocol types of protocol.h
#include "lsp/protocol_json.h"

#include <limits>
#include <optional>
#include <string_view>

namespace trevanik::lsp {

namespace {

// Turns the JSON of requests and notifications into the protocol structs, and the server's answers
// back into JSON. Each struct's Read checks through Fields that its value is an object, then hands
// the fields one by one to the Read overload for their type, down to strings, integers and arrays.
// The path grows on the way down, so that a failure deep inside names the whole route to the bad
// value. Fail throws BadParams, which ends the reading and may leave the output partly filled. The
// ToJson functions work the other way and check nothing.
struct EncodingNameEntry {
  PositionEncoding encoding;
  std::string_view name;
};

// One table for both directions: Read for InitializeParams goes from name to encoding,
// EncodingName from encoding to name. An encoding added here is known to both.
constexpr EncodingNameEntry kEncodingNames[] = {
    {PositionEncoding::kUtf16, "utf-16"},
    {PositionEncoding::kUtf8,  "utf-8"},
};

// The readers of the values inside the parameters (declared here, so that
// the templates below find them all).
void Read(const Json& json, std::string& out, const std::string& path);
void Read(const Json& json, std::int64_t& out, const std::string& path);
void Read(const Json& json, std::uint32_t& out, const std::string& path);
void Read(const Json& json, Position& out, const std::string& path);
void Read(const Json& json, Range& out, const std::string& path);
void Read(const Json& json, TextDocumentItem& out, const std::string& path);
void Read(const Json& json, TextDocumentIdentifier& out, const std::string& path);
void Read(const Json& json, VersionedTextDocumentIdentifier& out, const std::string& path);
void Read(const Json& json, TextDocumentContentChangeEvent& out, const std::string& path);
template <typename T>
void Read(const Json& json, std::vector<T>& out, const std::string& path);

// Does not return, so the readers need no else after a failed check: the code below it may rely on
// the type being right.
[[noreturn]] void Fail(const std::string& path, std::string_view what) {
  throw BadParams{path + ": " + std::string(what)};
}

void Read(const Json& json, std::string& out, const std::string& path) {
  if (!json.is_string()) Fail(path, "not a string");
  // get_ref throws the library's own exception for another type, so the check above has to come
  // first. It also saves a temporary copy of what may be a whole document's text.
  out = json.get_ref<const std::string&>();
}

void Read(const Json& json, std::int64_t& out, const std::string& path) {
  // The library keeps non-negative numbers from parsed text as unsigned, and is_number_integer is
  // true for both kinds. This branch therefore takes the negative ones, and the next takes the
  // unsigned ones that still fit: 9223372036854775807 passes, 9223372036854775808 is refused, and
  // so is 1.0, which is a floating-point number.
  if (json.is_number_integer() && !json.is_number_unsigned()) {
    out = json.get<std::int64_t>();
  } else if (json.is_number_unsigned() && json.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
    out = static_cast<std::int64_t>(json.get<std::uint64_t>());
  } else {
    Fail(path, "not an integer");
  }
}

void Read(const Json& json, std::uint32_t& out, const std::string& path) {
  // A parsed -1 is held as signed and fails the first test; 4294967296 fails the second. The value
  // is compared at 64 bits, before the cast below could cut it down to 0.
  if (!json.is_number_unsigned() || json.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    Fail(path, "not an integer from 0 to 4294967295");
  }
  out = static_cast<std::uint32_t>(json.get<std::uint64_t>());
}

template <typename T>
void Read(const Json& json, std::vector<T>& out, const std::string& path) {
  if (!json.is_array()) Fail(path, "not an array");
  // The output may hold elements from earlier; the result is the array's elements alone.
  out.clear();
  out.reserve(json.size());
  // Each element is made in place and then filled. Its index joins the path, so a bad second
  // change is reported as "params.contentChanges[1].text: not a string" when the caller's path is
  // "params".
  for (std::size_t i = 0; i < json.size(); ++i) Read(json[i], out.emplace_back(), path + "[" + std::to_string(i) + "]");
}

// The fields of a JSON object, read by name.
class Fields {
 public:
  // Keeps a reference to the JSON, not a copy: the value must outlive the Fields. The object check
  // is made here because the lookups below count on it.
  Fields(const Json& json, std::string path) : json_(json), path_(std::move(path)) {
    if (!json_.is_object()) Fail(path_, "not an object");
  }

  template <typename T>
  void Required(const char* key, T& out) const {
    // A field that is there but null is not missing: it goes to its reader, which refuses it by
    // type, as in "not a string".
    const auto found = json_.find(key);
    if (found == json_.end()) Fail(path_ + "." + key, "missing");
    Read(*found, out, path_ + "." + key);
  }

  // Absent or null: nothing.
  template <typename T>
  void Optional(const char* key, std::optional<T>& out) const {
    const auto found = json_.find(key);
    if (found == json_.end() || found->is_null()) {
      // Clears a value the output held before, so that an absent field cannot leave an old one
      // standing.
      out.reset();
      return;
    }
    Read(*found, out.emplace(), path_ + "." + key);
  }

  // The object under `key`, or nothing when it is absent or null.
  std::optional<Fields> Object(const char* key) const {
    // The nested Fields refers into the same JSON tree, so it stays good as long as the outermost
    // value does. A value that is there but is no object fails in the constructor, with the longer
    // path.
    const auto found = json_.find(key);
    if (found == json_.end() || found->is_null()) return std::nullopt;
    return Fields(*found, path_ + "." + key);
  }

 private:
  const Json& json_;
  std::string path_;
};

void Read(const Json& json, Position& out, const std::string& path) {
  const Fields fields(json, path);
  fields.Required("line", out.line);
  fields.Required("character", out.character);
}

void Read(const Json& json, Range& out, const std::string& path) {
  const Fields fields(json, path);
  fields.Required("start", out.start);
  fields.Required("end", out.end);
}

void Read(const Json& json, TextDocumentItem& out, const std::string& path) {
  const Fields fields(json, path);
  fields.Required("uri", out.uri);
  fields.Required("languageId", out.languageId);
  fields.Required("version", out.version);
  fields.Required("text", out.text);
}

void Read(const Json& json, TextDocumentIdentifier& out, const std::string& path) {
  Fields(json, path).Required("uri", out.uri);
}

void Read(const Json& json, VersionedTextDocumentIdentifier& out, const std::string& path) {
  const Fields fields(json, path);
  fields.Required("uri", out.uri);
  fields.Required("version", out.version);
}

void Read(const Json& json, TextDocumentContentChangeEvent& out, const std::string& path) {
  const Fields fields(json, path);
  // With no range, the text stands for the whole document, so the optional has to stay empty
  // rather than become a range of zeros.
  fields.Optional("range", out.range);
  fields.Required("text", out.text);
}

Json ToJson(const Position& position) { return {{"line", position.line}, {"character", position.character}}; }

Json ToJson(const Range& range) { return {{"start", ToJson(range.start)}, {"end", ToJson(range.end)}}; }

Json ToJson(const Diagnostic& diagnostic) {
  return {{"range", ToJson(diagnostic.range)},
          {"severity", static_cast<int>(diagnostic.severity)},
          {"code", diagnostic.code},
          {"source", diagnostic.source},
          {"message", diagnostic.message}};
}

}  // namespace

// Clients may leave out capabilities, general or positionEncodings; each of these gives an empty
// list and no error. A value of the wrong type on the way still throws.
void Read(const Json& json, InitializeParams& out, const std::string& path) {
  const Fields fields(json, path);
  out.positionEncodings.clear();
  const std::optional<Fields> capabilities = fields.Object("capabilities");
  const std::optional<Fields> general = capabilities ? capabilities->Object("general") : std::nullopt;
  if (!general) return;
  std::optional<std::vector<std::string>> names;
  general->Optional("positionEncodings", names);
  // The outer loop runs over the client's names, which keeps its order of preference: ["utf-32",
  // "utf-8", "utf-16"] gives kUtf8, then kUtf16. The temporary from value_or lives until the loop
  // ends.
  for (const std::string& name : names.value_or(std::vector<std::string>{})) {
    for (const EncodingNameEntry& entry : kEncodingNames) {
      if (entry.name == name) out.positionEncodings.push_back(entry.encoding);
    }
  }
}

void Read(const Json& json, DidOpenTextDocumentParams& out, const std::string& path) {
  Fields(json, path).Required("textDocument", out.textDocument);
}

void Read(const Json& json, DidChangeTextDocumentParams& out, const std::string& path) {
  const Fields fields(json, path);
  fields.Required("textDocument", out.textDocument);
  fields.Required("contentChanges", out.contentChanges);
}

void Read(const Json& json, DidCloseTextDocumentParams& out, const std::string& path) {
  Fields(json, path).Required("textDocument", out.textDocument);
}

void Read(const Json& json, DidSaveTextDocumentParams& out, const std::string& path) {
  const Fields fields(json, path);
  fields.Required("textDocument", out.textDocument);
  fields.Optional("text", out.text);
}

// A string id is taken as it stands; whatever else is there goes through the integer reader, so a
// missing id is reported as "missing", and null or 1.5 as "not an integer".
void Read(const Json& json, CancelParams& out, const std::string& path) {
  const Fields fields(json, path);
  // Looks the id up directly, as its type decides how to read it. The Fields above has already
  // made sure that this is an object.
  const auto id = json.find("id");
  if (id != json.end() && id->is_string()) {
    out.id = id->get<std::string>();
    return;
  }
  std::int64_t number = 0;
  fields.Required("id", number);
  out.id = number;
}

Json ToJson(const NullResult&) { return nullptr; }

Json ToJson(const InitializeResult& result) {
  const TextDocumentSyncOptions& sync = result.capabilities.textDocumentSync;
  // The double braces after "save" matter: with one pair of braces, the library would build the
  // array ["includeText", false] instead of an object.
  const Json textDocumentSync = {
      {"openClose", sync.openClose}, {"change", sync.change}, {"save", {{"includeText", sync.saveIncludesText}}}};
  return {{"capabilities",
           {{"positionEncoding", EncodingName(result.capabilities.positionEncoding)},
            {"textDocumentSync", textDocumentSync}}},
          {"serverInfo", {{"name", result.serverInfo.name}, {"version", result.serverInfo.version}}}};
}

Json ToJson(const PublishDiagnosticsParams& params) {
  // Starts as an array because a default Json is null: without diagnostics the client must get [],
  // which clears those it shows.
  Json diagnostics = Json::array();
  for (const Diagnostic& diagnostic : params.diagnostics) diagnostics.push_back(ToJson(diagnostic));
  Json json = {{"uri", params.uri}, {"diagnostics", std::move(diagnostics)}};
  // Without a version the field is left out, not written as null.
  if (params.version) json["version"] = *params.version;
  return json;
}

std::string EncodingName(PositionEncoding encoding) {
  for (const EncodingNameEntry& entry : kEncodingNames) {
    if (entry.encoding == encoding) return std::string(entry.name);
  }
  // Reached only by a value outside the table; utf-16 is the protocol's default.
  return "utf-16";
}

}  // namespace trevanik::lsp
