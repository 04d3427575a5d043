// framing_test.cpp - Content-Length frames cut from bytes that come in pieces of any size
#include "lsp/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevanik::lsp {
namespace {

// A frame as the cases write it: a body as it is, an error as "!" and the
// start of its text.
std::vector<std::string> FramesOf(const std::vector<std::string>& pieces) {
  // One reader takes all the pieces, because a header or a body may start in one piece and end in
  // a later one.
  FrameReader reader;
  std::vector<std::string> frames;
  for (const std::string& piece : pieces) {
    reader.Feed(piece);
    // A single piece may complete several frames, so the reader is emptied before the next piece
    // is fed.
    while (const std::optional<Frame> frame = reader.Next()) {
      frames.push_back(frame->kind == Frame::Kind::kBody ? frame->text : "!" + frame->text);
    }
  }
  return frames;
}

// One test feeds the pieces as they stand, another joins them and feeds single bytes. The expected
// frames must therefore not depend on where the pieces are cut.
struct FramingCase {
  const char* what;
  std::vector<std::string> pieces;
  std::vector<std::string> frames;
};

// After an error there is no length to skip the body by, so the reader goes on at the next
// Content-Length name: {"a":1} is passed over and B is read. It does not search like this at the
// start, so in the last case "xyzContent-Length" is an unknown header name, its block is an error
// and the first B is skipped. One CR LF before a block is ignored, but two make an empty block.
// Eleven nines are a number that is too large; twenty-four nines do not fit a 64-bit integer and
// count as malformed.
const FramingCase kFramingCases[] = {
    {"one message", {"Content-Length: 2\r\n\r\n{}"}, {"{}"}},
    {"two in one piece", {"Content-Length: 1\r\n\r\nAContent-Length: 1\r\n\r\nB"}, {"A", "B"}},
    {"a body holding a header block's end", {"Content-Length: 8\r\n\r\n\r\n\r\nabcd"}, {"\r\n\r\nabcd"}},
    {"an empty body", {"Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\nX"}, {"", "X"}},
    {"other headers are ignored",
     {"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 3\r\nX-Other: 9\r\n\r\nabc"},
     {"abc"}},
    {"the name in any case, blanks around the value", {"content-LENGTH:\t 3 \r\n\r\nabc"}, {"abc"}},
    {"the same length twice", {"Content-Length: 1\r\nContent-Length: 1\r\n\r\nZ"}, {"Z"}},
    {"a line end before the block", {"\r\nContent-Length: 1\r\n\r\nZ"}, {"Z"}},
    {"no Content-Length, then a good message",
     {"Content-Type: x\r\n\r\n{\"a\":1}Content-Length: 1\r\n\r\nB"},
     {"!no Content-Length header", "B"}},
    {"a length that is no number",
     {"Content-Length: 1a\r\n\r\nxyzContent-Length: 1\r\n\r\nB"},
     {"!bad Content-Length '1a'", "B"}},
    {"a negative length", {"Content-Length: -1\r\n\r\nContent-Length: 1\r\n\r\nB"}, {"!bad Content-Length '-1'", "B"}},
    {"an empty length", {"Content-Length:\r\n\r\nContent-Length: 1\r\n\r\nB"}, {"!bad Content-Length ''", "B"}},
    {"a length beyond the largest body",
     {"Content-Length: 99999999999\r\n\r\nContent-Length: 1\r\n\r\nB"},
     {"!Content-Length 99999999999 is too large", "B"}},
    {"a length beyond any number",
     {"Content-Length: 999999999999999999999999\r\n\r\nContent-Length: 1\r\n\r\nB"},
     {"!bad Content-Length '999999999999999999999999'", "B"}},
    {"two different lengths",
     {"Content-Length: 1\r\nContent-Length: 2\r\n\r\nxxContent-Length: 1\r\n\r\nB"},
     {"!two different Content-Length headers", "B"}},
    {"an empty header block", {"\r\n\r\nContent-Length: 1\r\n\r\nB"}, {"!no Content-Length header", "B"}},
    {"lines ended by LF alone are one header line",
     {"Content-Length: 1\n\nB\r\n\r\nContent-Length: 1\r\n\r\nC"},
     {"!bad Content-Length '1\n\nB'", "C"}},
    {"a header block that never ends",
     {std::string(kMaxHeaderBlock + 1, 'x'), "Content-Length: 1\r\n\r\nB"},
     {"!a header block longer than 16384 bytes", "B"}},
    {"garbage before a header name",
     {"xyzContent-Length: 1\r\n\r\nBContent-Length: 1\r\n\r\nC"},
     {"!no Content-Length header", "C"}},
};

TEST(Framing, CutsTheBytesIntoBodiesAndFramingErrors) {
  for (const FramingCase& test : kFramingCases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(FramesOf(test.pieces), test.frames);
  }
}

TEST(Framing, GivesTheSameFramesForEverySplitOfTheBytes) {
  for (const FramingCase& test : kFramingCases) {
    SCOPED_TRACE(test.what);
    std::string whole;
    for (const std::string& piece : test.pieces) whole += piece;
    // Single bytes are the finest split: the CR and LF of every line end arrive apart, and so do
    // the digits of a length.
    std::vector<std::string> bytes;
    for (const char c : whole) bytes.emplace_back(1, c);
    EXPECT_EQ(FramesOf(bytes), test.frames);
  }
}

// Bytes count as held when they begin a message that has not ended, even if only its body is still
// to come. A line end left after a whole message does not count, nor do bytes skipped after an
// error.
TEST(Framing, AMessageCutOffIsHeldAndNothingElse) {
  const struct {
    std::string bytes;
    bool partial;
  } cases[] = {
      {"", false},
      {"Content-Length: 2\r\n\r\n{}", false},
      {"Content-Length: 2\r\n\r\n{}\r\n", false},
      {"Content-Len", true},
      {"Content-Length: 2\r\n\r\n{", true},
      {"Content-Length: 2\r\n\r\n", true},
      {"Content-Type: x\r\n\r\n{}", false},  // an error: skipped, nothing held
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bytes);
    FrameReader reader;
    reader.Feed(test.bytes);
    // Whole frames have to be taken out first, so that only a cut-off rest can be left to ask
    // about.
    while (reader.Next()) {
    }
    EXPECT_EQ(reader.HoldsPartialMessage(), test.partial);
  }
}

TEST(Framing, WritesWhatItReads) {
  const std::string body = "{\"jsonrpc\":\"2.0\",\"text\":\"\xC3\xA4\\r\\n\"}";
  // The length counts bytes: the body has 32 characters, but the umlaut takes two bytes, which
  // makes 33. The escaped line end is four plain characters.
  EXPECT_EQ(FrameMessage(body), "Content-Length: 33\r\n\r\n" + body);
  // An empty body still makes a frame of its own and does not swallow the message next to it.
  EXPECT_EQ(FramesOf({FrameMessage(body) + FrameMessage("")}), (std::vector<std::string>{body, ""}));
}

TEST(Framing, KeepsALargeBodyWhole) {
  const std::string body(3 * 1024 * 1024 + 7, 'a');
  const std::string bytes = FrameMessage(body);
  std::vector<std::string> pieces;
  // The 27 bytes of the header and 3145735 of the body make 769 pieces. The first holds the header
  // and 4066 bytes of the body, and the last has only 2338 bytes, where substr stops at the end.
  for (std::size_t at = 0; at < bytes.size(); at += 4093) pieces.push_back(bytes.substr(at, 4093));
  const std::vector<std::string> frames = FramesOf(pieces);
  // This must stop the test on failure, since the next line reads the first frame.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], body);
}

}  // namespace
}  // namespace trevanik::lsp
