// documents_test.cpp - the open documents: file URIs and their paths, the store and its edits
#include "lsp/documents.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lsp/uri.h"

namespace trevanik::lsp {
namespace {

// Checks how file URIs turn into paths and back, and how the store of open documents keeps its
// texts. A table of URIs is run through PathOfUri, and UriOfPath is checked both for its exact
// escapes and by a round trip. The store tests build their input with Item, open it, then change,
// save or close it, and look at what Find and Count give afterwards. Each test makes its own
// store, so no state passes from one to the next.
struct UriCase {
  const char* uri;
  // Empty when the URI must be refused. Comparing optionals checks the refusal and the decoded
  // path in one step.
  std::optional<std::string> path;
};

// Escapes are decoded byte by byte with hex digits in either case, so %C3%A4%e2%82%ac gives the
// five bytes C3 A4 E2 82 AC. A bare '#' or '?' ends the path, while %23 puts a '#' into it. An
// escaped slash or NUL is refused, as is a cut or malformed escape.
const UriCase kUriCases[] = {
    {"file:///home/me/prog.h51", "/home/me/prog.h51"},
    {"file:///home/me/two%20words/PROG.H51", "/home/me/two words/PROG.H51"},
    {"file:///a/%C3%A4%e2%82%ac.asm", "/a/\xC3\xA4\xE2\x82\xAC.asm"},
    {"file:///c%3A/src/x.a51", "/c:/src/x.a51"},
    {"FILE:///upper/scheme.h51", "/upper/scheme.h51"},
    {"file://localhost/etc/x.h51", "/etc/x.h51"},
    {"file://LocalHost/etc/x.h51", "/etc/x.h51"},
    {"file:/no/authority.h51", "/no/authority.h51"},
    {"file:///with%23hash#fragment", "/with#hash"},
    {"file:///with?query", "/with"},
    {"file:///", "/"},
    {"file://server/share/x.h51", std::nullopt},  // another host
    {"file://", std::nullopt},
    {"file:relative/x.h51", std::nullopt},
    {"file:///bad%zzescape", std::nullopt},
    {"file:///cut%2", std::nullopt},
    {"file:///nul%00byte", std::nullopt},
    {"file:///slash%2Finside", std::nullopt},
    {"untitled:Untitled-1", std::nullopt},
    {"vscode-notebook-cell:/x.h51#1", std::nullopt},
    {"https://example.invalid/x.h51", std::nullopt},
    {"", std::nullopt},
    {"fil", std::nullopt},
};

TEST(Uris, NameThePathsOfFileUrisOnly) {
  for (const UriCase& test : kUriCases) {
    SCOPED_TRACE(test.uri);
    EXPECT_EQ(PathOfUri(test.uri), test.path);
  }
}

TEST(Uris, OfAPathNameThatPath) {
  EXPECT_EQ(UriOfPath("/home/me/a b/PROG.H51"), "file:///home/me/a%20b/PROG.H51");
  // The '%' has to become %25, or the path would read back as holding an escape. Bytes outside
  // ASCII are escaped one by one; slashes stay.
  EXPECT_EQ(UriOfPath("/x/50%#?:\xC3\xA4"), "file:///x/50%25%23%3F%3A%C3%A4");
  // "/%41" must come back as these four characters and not as "/A". The byte FF is not valid
  // UTF-8, so the round trip has to work on bytes and not on characters.
  for (const std::string path : {"/", "/a/b.c-d_e~f", "/%41 ;,=&'()[]@!$+*", "/\x01\x7F\xFF"}) {
    EXPECT_EQ(PathOfUri(UriOfPath(path)), path) << path;
  }
}

TextDocumentItem Item(std::string uri, std::string text, std::int64_t version = 1) {
  return {std::move(uri), "trevanik", version, std::move(text)};
}

TEST(DocumentStore, OpensDocumentsByUriWithTheirPaths) {
  DocumentStore store;
  const Document& file = store.Open(Item("file:///src/a%20b.h51", "NOP\n", 3));
  EXPECT_EQ(file.path, "/src/a b.h51");
  EXPECT_EQ(file.version, 3);
  EXPECT_EQ(file.languageId, "trevanik");
  store.Open(Item("untitled:Untitled-1", "RET\n"));
  ASSERT_NE(store.Find("untitled:Untitled-1"), nullptr);
  // A document whose URI names no file is stored as well, only without a path.
  EXPECT_EQ(store.Find("untitled:Untitled-1")->path, std::nullopt);
  EXPECT_EQ(store.Count(), 2u);
  // Opening again replaces the text.
  store.Open(Item("untitled:Untitled-1", "END\n", 9));
  EXPECT_EQ(store.Find("untitled:Untitled-1")->text, "END\n");
  EXPECT_EQ(store.Count(), 2u);
  EXPECT_EQ(store.Find("file:///src/other.h51"), nullptr);
}

TEST(DocumentStore, AppliesTheChangesInOrderAndTakesTheVersion) {
  DocumentStore store;
  store.Open(Item("file:///p.h51", "\tMOV\tA,#1\r\n\tEND\r\n"));
  const std::optional<std::string> fault =
      store.Change({"file:///p.h51", 4},
                   {{Range{{0, 8}, {0, 9}}, "2"},            // #1 -> #2
                    {Range{{1, 0}, {1, 0}}, "L:\tNOP\r\n"},  // a line before END
                    {Range{{2, 1}, {2, 4}}, "end"}},         // on the line that the change before made the third
                   PositionEncoding::kUtf16);
  EXPECT_EQ(fault, std::nullopt);
  EXPECT_EQ(store.Find("file:///p.h51")->text, "\tMOV\tA,#2\r\nL:\tNOP\r\n\tend\r\n");
  EXPECT_EQ(store.Find("file:///p.h51")->version, 4);
  // A change without a range replaces the whole text, so the encoding has nothing to count here.
  EXPECT_EQ(store.Change({"file:///p.h51", 5}, {{std::nullopt, "NOP"}}, PositionEncoding::kUtf8), std::nullopt);
  EXPECT_EQ(store.Find("file:///p.h51")->text, "NOP");
}

TEST(DocumentStore, ClosesADocumentThatAChangeCannotFollow) {
  DocumentStore store;
  store.Open(Item("file:///p.h51", "NOP\n"));
  const std::optional<std::string> fault =
      store.Change({"file:///p.h51", 2}, {{Range{{0, 1}, {0, 0}}, "x"}}, PositionEncoding::kUtf16);
  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->find("ends before it starts"), std::string::npos) << *fault;
  // The document is dropped, not kept with its old text: that text would no longer match the
  // client's, and later ranges would hit the wrong places.
  EXPECT_EQ(store.Find("file:///p.h51"), nullptr);
  // Even an empty list of changes is a fault when the document is not open.
  const std::optional<std::string> notOpen = store.Change({"file:///q.h51", 1}, {}, PositionEncoding::kUtf16);
  ASSERT_TRUE(notOpen.has_value());
  EXPECT_NE(notOpen->find("not open"), std::string::npos) << *notOpen;
}

TEST(DocumentStore, TakesASavedTextAndClosesDocuments) {
  DocumentStore store;
  store.Open(Item("file:///p.h51", "NOP\n"));
  // Save tells whether the stored text changed: no text sent, or the same text, gives false.
  EXPECT_FALSE(store.Save("file:///p.h51", std::nullopt));
  EXPECT_FALSE(store.Save("file:///p.h51", "NOP\n"));
  EXPECT_TRUE(store.Save("file:///p.h51", "RET\n"));
  EXPECT_EQ(store.Find("file:///p.h51")->text, "RET\n");
  EXPECT_FALSE(store.Save("file:///q.h51", "RET\n"));
  EXPECT_TRUE(store.Close("file:///p.h51"));
  EXPECT_FALSE(store.Close("file:///p.h51"));
  // Zero also shows that saving q.h51, which was not open, did not add it.
  EXPECT_EQ(store.Count(), 0u);
}

}  // namespace
}  // namespace trevanik::lsp
