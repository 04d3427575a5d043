// expected_output.cpp - what a run must leave behind, worked out from the passes line by line
#include "expected_output.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "assembly/assembly.h"
#include "core/chars.h"
#include "driver/program_flow.h"
#include "os/memory_os.h"

namespace trevanik::fuzzing {

namespace {

// The prefix of a listing row shows up to this many bytes, and each continuation row up to as many
// again.
constexpr std::size_t kPrefixBytes = 4;
constexpr int kLinesPerPage = 57;
// SymbolTable sets this after NewPage has given the full 57, because the table's title takes room
// on its first page. Later table pages keep 57.
constexpr int kTableFirstPageRows = 54;

constexpr char kHexDigits[] = "0123456789ABCDEF";

struct MessageEntry {
  char letter;
  std::string_view text;
};

// The error line texts, as the listing shows them.
constexpr MessageEntry kMessages[] = {
    {'A', "Arithmetic overflow"},         {'B', "Inbalance of brackets"},
    {'I', "Illegal character in text"},   {'M', "Multiple definition of symbol"},
    {'O', "Arithmetic stack overflow"},   {'P', "Phase error between passes"},
    {'S', "Syntax error"},                {'U', "Undefined symbol referenced"},
    {'V', "Value is out of range"},       {'Z', "Division by zero attempted"},
    {'W', "Reserved word used as symbol"}, {'R', "Target not within range"},
    {'L', "Line too long"},               {'D', "Code overlaps earlier code"},
    {'F', "Include file not found or nested too deep"},
};

// The search is linear. A letter missing from kMessages ends the process in Require, so the empty
// return is not reached.
std::string_view TextOf(char letter) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.letter == letter) return entry.text;
  }
  Require(false, "an error letter without a message", std::string(1, letter));
  return {};
}

// High digit first: 3CH gives "3C". Listing and HEX file both build their numbers on this.
void AppendHexByte(std::string& out, std::uint8_t byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

void AppendHexWord(std::string& out, std::uint16_t word) {
  AppendHexByte(out, static_cast<std::uint8_t>(word >> 8));
  AppendHexByte(out, static_cast<std::uint8_t>(word & 0xFF));
}

// The line as its columns stood in the file: a tab the reader kept (in a
// quoted text) to the next multiple of 8, or to the 130th column, where the
// line is full.
std::string Expanded(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\t') {
      out += c;
    } else {
      // The loop body runs before its test, so a tab gives at least one blank: after "AB" it adds
      // six, and at column 8 it adds eight more. A tab met when the line is already full still
      // adds one, which CheckPasses then reports as too long.
      do {
        out += ' ';
      } while (out.size() % 8 != 0 && out.size() < kLineTextRoom);
    }
  }
  return out;
}

// Whether every tab in the text stands inside a quoted text ('...' or
// "...", the other quote a character there) and before any comment.
bool TabsOnlyInQuotes(std::string_view text) {
  char quote = 0;
  // Once set this stays set to the end of the line, so a quote inside a comment opens nothing. A
  // quote never closed lasts to the end of the line, and tabs after it pass.
  bool comment = false;
  for (char c : text) {
    if (c == '\t' && (quote == 0 || comment)) return false;
    if (comment) continue;
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      comment = true;
    }
  }
  return true;
}

// Copies the symbols out of the live table, so that states taken at different moments can be
// compared later. The vectors are compared element by element, so the order InOrder gives counts
// too.
std::vector<ObservedSymbol> Snapshot(const SymbolTable& table) {
  std::vector<ObservedSymbol> symbols;
  for (const SymbolTable::Entry* entry : table.InOrder()) {
    const SymbolData& data = entry->data;
    symbols.push_back({entry->name, data.value, data.flags, data.registerEquate, data.definedInPass, data.withdrawn});
  }
  return symbols;
}

// Records every pass and line of an assembly as the engine reports them.
class PassRecorder final : public AssemblyObserver {
 public:
  // Keeps a reference only: the ObservedAssembly must outlive the recorder.
  explicit PassRecorder(ObservedAssembly& run) : run_(run) {}

  void PassStarting(const PassInfo& info) override {
    ObservedPass& pass = run_.passes[info.pass - 1];
    // Pass numbers start at 1, the array at 0. Pass 2 may run several times, and each run wipes
    // the slot here, so passes[1] and beforePass2 end up describing its last run alone.
    pass = ObservedPass{};
    pass.ran = true;
    pass.silent = info.silent;
    if (info.pass == 2) {
      run_.pass2Runs = info.run;
      run_.beforePass2 = Snapshot(info.symbols);
    } else if (info.pass == 3) {
      run_.beforePass3 = Snapshot(info.symbols);
    }
  }

  // Copies the text and file name into strings of its own, so the record does not depend on the
  // engine's buffers once the call returns.
  void LineAssembled(const AssembledLine& assembled) override {
    ObservedLine line;
    line.text = std::string(assembled.text);
    line.startAddress = assembled.startAddress;
    line.sourceName = std::string(assembled.fileName);
    line.lineNumber = assembled.lineNumber;
    line.fromSource = assembled.fromRoot;
    line.Take(assembled.line);
    ObservedPass& pass = run_.passes[assembled.pass - 1];
    // The address of the END line goes into the closing record of the HEX file.
    if (line.end) pass.endAddress = line.lineAddress;
    pass.lines.push_back(std::move(line));
  }

  // The diagnostic of the line just assembled.
  void Diagnosed(const Diagnostic& diagnostic) override {
    // Index 2 is pass 3. The diagnostic is attached to the last line recorded, so LineAssembled
    // must have been called for that line first.
    ObservedPass& pass = run_.passes[2];
    Require(!pass.lines.empty(), "a diagnostic before any line of pass 3");
    ObservedLine& line = pass.lines.back();
    Require(diagnostic.letter != ErrorLetter::kNone && LetterOf(diagnostic.letter) == line.letter,
            "a diagnostic for another letter than the line's", line.text);
    Require(diagnostic.lineNumber == line.lineNumber && diagnostic.fileName == line.sourceName,
            "a diagnostic for another line", line.text);
    Require(diagnostic.column <= diagnostic.endColumn, "a diagnostic's columns run backwards", line.text);
    line.column = diagnostic.column;
    line.endColumn = diagnostic.endColumn;
    line.detail = diagnostic.detail;
  }

  void PassEnded(const PassInfo& info, bool endSeen, std::uint32_t errorCount) override {
    ObservedPass& pass = run_.passes[info.pass - 1];
    pass.endProcessed = endSeen;
    pass.errorCount = errorCount;
    // Keeps the first pass that ran out without END; 0 means that none did.
    if (!endSeen && run_.abortedInPass == 0) run_.abortedInPass = info.pass;
    // The runs of pass 2 go on until one ends with the symbols it began with.
    if (info.pass == 2) {
      // The runs of pass 2 go on until one ends with the symbols it began
      // with; after 16 runs only while each changes a name no run changed.
      const std::vector<ObservedSymbol> end = Snapshot(info.symbols);
      // beforePass2 was taken when this same run started, so the run has settled if it saw END and
      // left each symbol as it found it.
      run_.settled = endSeen && end == run_.beforePass2;
      // The pointers lead into run_.beforePass2, which must not change while the map is in use.
      std::map<std::string, const ObservedSymbol*> before;
      for (const ObservedSymbol& symbol : run_.beforePass2) before.emplace(symbol.name, &symbol);
      run_.lastRunChangedANewName = false;
      for (const ObservedSymbol& symbol : end) {
        const auto was = before.find(symbol.name);
        if (was != before.end() && *was->second == symbol) continue;
        // The insert has to stand before the "or": were the flag tested first, a second changed
        // name in the same run would not be put into everChanged_, and a later run would wrongly
        // count it as new. A symbol absent at the start of the run counts as changed.
        run_.lastRunChangedANewName = everChanged_.insert(symbol.name).second || run_.lastRunChangedANewName;
      }
    }
    if (info.pass == 3) run_.afterPass3 = Snapshot(info.symbols);
  }

 private:
  ObservedAssembly& run_;
  std::set<std::string> everChanged_;  // the names some run of pass 2 changed
};

// The listing as ListLine and the report build it.
class ListingModel {
 public:
  explicit ListingModel(bool firstHeader) : headerPending_(firstHeader) {}

  // The page is turned before the row that no longer fits, not after the last one that does. So 57
  // rows fill page 1 without starting page 2, and the 58th brings the new header.
  void Row(std::string_view text) {
    if (linesLeft_ == 0) NewPage();
    out_ += text;
    out_ += "\r\n";
    --linesLeft_;
  }
  void Header() {
    out_ += std::string(9, '.') + "TREVANIK" + std::string(20, ' ') + "  VER 3.8" + std::string(16, ' ') + "PAGE ";
    out_ += std::to_string(page_);
    out_ += "\r\n\r\n\r\n";
  }
  // Sets the row count afresh, so the six blank lines and the header do not count as rows. The
  // first page does not come through here; its count and number are the initial values of the
  // fields.
  void NewPage() {
    linesLeft_ = kLinesPerPage;
    ++page_;
    for (int i = 0; i < 6; ++i) out_ += "\r\n";
    Header();
  }
  // An error letter overrides $NOLIST: a faulty line is shown even where listing is off. The
  // header of page 1 waits for the first line really shown, so it is absent if none is.
  void SourceLine(const ObservedLine& line) {
    if (!line.listed && line.letter == ' ') return;  // $NOLIST
    if (headerPending_) {
      Header();
      headerPending_ = false;
    }
    Row(Prefix(line) + Expanded(line.text));
  }
  void ErrorLine(char letter) { Row("* E r r o r   --------   :" + std::string(TextOf(letter))); }
  // The first four bytes already stand in the prefix, so the rows start with the fifth. Ten bytes
  // at 0100H give a row at 0104H with four bytes and one at 0108H with two.
  void Continuations(const ObservedLine& line) {
    std::uint16_t address = line.lineAddress;
    for (std::size_t next = kPrefixBytes; next < line.bytes.size(); next += kPrefixBytes) {
      address = static_cast<std::uint16_t>(address + kPrefixBytes);
      std::string row = "  ";
      AppendHexWord(row, address);
      row += ' ';
      for (std::size_t i = next; i < line.bytes.size() && i < next + kPrefixBytes; ++i) {
        AppendHexByte(row, line.bytes[i]);
      }
      Row(row);
    }
  }
  void SymbolTable(const std::vector<ObservedSymbol>& symbols) {
    // Fills the rest of the current page with blank lines, so that the table starts on a page of
    // its own.
    for (; linesLeft_ > 0; --linesLeft_) out_ += "\r\n";
    NewPage();
    out_ += "     ********** S Y M B O L  R E F E R E N C E   T A B L E  **********\r\n\r\n";
    linesLeft_ = kTableFirstPageRows;
    int listed = 0;
    auto entry = symbols.begin();
    for (;;) {
      if (linesLeft_ == 0) NewPage();
      int placed = 0;
      // Up to three symbols per row. Entries with flags F0H and withdrawn ones are passed over:
      // they take no column and are not counted in the total.
      for (; placed < 3; ++placed) {
        while (entry != symbols.end() && (entry->flags == 0xF0 || entry->withdrawn)) ++entry;
        if (entry == symbols.end()) break;
        AppendHexWord(out_, entry->value);
        out_ += " = ";
        out_ += entry->name;
        // Pads the name to 18 columns, so a name of 5 letters gets 13 blanks. A name of 18 or more
        // still gets one blank to part it from the next entry.
        out_.append(entry->name.size() < 18 ? 18 - entry->name.size() : 1, ' ');
        ++listed;
        ++entry;
      }
      out_ += "\r\n";
      // Only a row with fewer than three symbols ends the table. With six symbols there are two
      // full rows and then an empty one.
      if (placed < 3) break;
      --linesLeft_;
    }
    if (linesLeft_ == 0) NewPage();
    out_ += "\r\nTOTAL SYMBOLS DEFINED = " + std::to_string(listed) + "\r\n\r\n";
  }
  // Text added here is not counted as rows; a caller that cares about the page must look at
  // LinesLeft itself.
  void Raw(std::string_view text) { out_ += text; }
  int& LinesLeft() { return linesLeft_; }
  std::string& Text() { return out_; }

  // Builds 16 columns: the letter in column 0, the address in 2 to 5, up to four bytes from column
  // 7. Bytes 7F 0A at 0100H without an error give "  0100 7F0A" and blanks up to 16. A line
  // without a statement gets blanks only.
  static std::string Prefix(const ObservedLine& line) {
    std::string prefix(16, ' ');
    if (line.noStatement) return prefix;
    prefix[0] = line.letter;
    std::string digits;
    AppendHexWord(digits, line.lineAddress);
    for (std::size_t i = 0; i < line.bytes.size() && i < kPrefixBytes; ++i) AppendHexByte(digits, line.bytes[i]);
    // Both replacements put in exactly as many characters as they take out, so the prefix stays 16
    // long and the source text after it stays aligned.
    prefix.replace(2, 4, digits, 0, 4);
    prefix.replace(7, digits.size() - 4, digits, 4);
    return prefix;
  }

 private:
  std::string out_;
  int linesLeft_ = kLinesPerPage;
  int page_ = 1;
  bool headerPending_;
};

// Is `inner` a subsequence of `outer`?
bool IsSubsequence(std::string_view inner, std::string_view outer) {
  // Takes the earliest match for each character and steps past it, so one character of `outer`
  // serves only once: "AA" is not found in "A". An empty `inner` is found in anything.
  std::size_t at = 0;
  for (char c : inner) {
    at = outer.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

// The characters a line keeps for sure: printable, not blank.
std::string Visible(std::string_view text) {
  std::string kept;
  for (char c : text) {
    // The unsigned code matters: as a signed char, codes from 80H up would be negative and be
    // dropped, while here they are kept.
    const auto u = static_cast<std::uint8_t>(c);
    if (u > 0x20 && u != 0x7F) kept += c;
  }
  return kept;
}

// ---- the order of include files, modelled apart from the reader

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// For file names: changes a to z only, unlike Folded, which also maps other codes onto letters.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// Words of the language fold as the language folds them: every code from
// 5BH up loses the bits 20H and 80H.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    // For example 'i' (69H) and C9H both become 'I' (49H), while '0' (30H) is left alone.
    const auto code = static_cast<std::uint8_t>(c);
    if (code >= 0x5B) c = static_cast<char>(code & 0x5F);
  }
  return folded;
}

// The files a control line includes, read on the model's own terms: the
// line must be '$' and INCLUDE(name) controls apart from blanks, and at
// most a comment. None when the line includes nothing; `unsure` when it
// names INCLUDE otherwise (the model then stops checking the pass).
std::optional<std::vector<std::string>> IncludedNames(std::string_view text, bool& unsure) {
  if (text.empty() || text.front() != '$') return std::nullopt;
  // A control line without the word, such as $NOLIST, includes nothing and leaves the model sure
  // of itself.
  if (Folded(text).find("INCLUDE") == std::string::npos) return std::nullopt;
  std::vector<std::string> names;
  std::size_t at = 1;
  // Skips blanks and tells whether there were any; the loop needs the answer to see that two
  // controls are separated.
  const auto blanks = [&] {
    const std::size_t from = at;
    while (at < text.size() && text[at] == ' ') ++at;
    return at > from;
  };
  for (;;) {
    const bool separated = blanks();
    // The end of the line or a comment is accepted only after at least one name.
    if ((at == text.size() || text[at] == ';') && !names.empty()) return names;
    // From the second control on, a blank must come before the word: "$INCLUDE(A) INCLUDE(B)"
    // gives two names, while "$INCLUDE(A)INCLUDE(B)" leaves the loop as unsure.
    if ((!names.empty() && !separated) || Folded(text.substr(at, 7)) != "INCLUDE") break;
    at += 7;
    blanks();
    if (at == text.size() || text[at] != '(') break;
    const std::size_t close = text.find(')', at);
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(at + 1, close - at - 1);
    if (name.find('(') != std::string_view::npos) break;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) break;
    names.emplace_back(name);
    at = close + 1;
  }
  // Each break out of the loop arrives here. Names collected so far are dropped, since a line read
  // only in part says nothing reliable about the order.
  unsure = true;
  return std::nullopt;
}

// The file `path` names beside the file `from` (a name on drive 0, "" for
// the source), by the in-memory host's rule: its index in `includes`, -2
// for the source itself, -1 for none.
int Resolve(std::string_view from, std::string_view path, const IncludeFiles& includes) {
  if (path.empty()) return -1;
  // Both sides are put in upper case, so a line naming more.inc can match MORE.INC in the list.
  const std::string resolved = UpperCase(MemoryOs::PathBeside(from, path));
  if (resolved == "PROG.H51") return -2;
  for (std::size_t i = 0; i < includes.size(); ++i) {
    if (UpperCase(includes[i].first) == resolved) return static_cast<int>(i);
  }
  return -1;
}

// Counts CR LF pairs, so a last line without one would not be counted. The include files used with
// this model must end in CR LF.
std::size_t LinesOf(std::string_view contents) {
  std::size_t lines = 0;
  for (std::size_t at = contents.find("\r\n"); at != std::string_view::npos; at = contents.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

// Each observed line must come from the file the model expects: the
// source, or the include file on top of the model's stack, at its next
// line; a control line pushes its files, the first on top and the others
// waiting behind it, each after the one before has ended.
void CheckIncludeOrder(const ObservedPass& pass, const IncludeFiles& includes,
                       const std::vector<std::string>& madeFiles) {
  struct Frame {
    int file;
    std::size_t next = 0;    // lines of it seen
    std::deque<int> after;   // the files its line named after it
  };
  std::vector<Frame> stack;
  const auto lines = [&](int file) { return LinesOf(includes[static_cast<std::size_t>(file)].second); };
  const auto settle = [&] {
    while (!stack.empty() && stack.back().next == lines(stack.back().file)) {
      // The queue has to be moved out before pop_back destroys the frame that owns it.
      std::deque<int> after = std::move(stack.back().after);
      stack.pop_back();
      if (!after.empty()) {
        const int next = after.front();
        after.pop_front();
        stack.push_back({next, 0, std::move(after)});
      }
    }
  };
  for (const ObservedLine& line : pass.lines) {
    // Settling comes before a line is judged, not after it. A file whose last line includes
    // another therefore stays on the stack while that line is handled, and still counts for depth
    // and for self-inclusion, as when the last line of SELF.INC names SELF.INC.
    settle();
    std::string from;
    if (stack.empty()) {
      Require(line.fromSource, "a line came from an include file where the model reads the source", line.text);
    } else {
      Frame& top = stack.back();
      from = includes[static_cast<std::size_t>(top.file)].first;
      Require(!line.fromSource && line.sourceName == from && line.lineNumber == top.next + 1,
              "a line came from another file or line than the include order gives",
              line.sourceName + ":" + std::to_string(line.lineNumber) + " instead of " + from + ":" +
                  std::to_string(top.next + 1));
      ++top.next;
    }
    if (line.noStatement) continue;  // blank, comment, or in a skipped branch: includes nothing
    bool unsure = false;
    const std::optional<std::vector<std::string>> names = IncludedNames(line.text, unsure);
    // Without a known order nothing further in this pass can be judged, so the final check for
    // lines left over is skipped as well.
    if (unsure) return;
    if (!names) continue;
    bool failed = false;
    std::vector<int> accepted;
    for (const std::string& name : *names) {
      const int file = Resolve(from, name, includes);
      // Refused are names that match no include file, the source itself (both negative), any file
      // when 16 are open, a file already open on the stack, and a file the assembly itself makes.
      bool refused = file < 0 || stack.size() == 16;
      for (const Frame& frame : stack) refused = refused || frame.file == file;
      for (const std::string& made : madeFiles) {
        refused = refused || (file >= 0 && UpperCase(includes[static_cast<std::size_t>(file)].first) == UpperCase(made));
      }
      failed = failed || refused;
      // An empty file is accepted without an error, but has no line to wait for and so is not
      // pushed.
      if (!refused && lines(file) > 0) accepted.push_back(file);
    }
    const bool lettered = line.letter == 'F' || line.letter == 'I' || line.letter == 'L';
    Require(failed ? lettered : line.letter != 'F', "an include line's F is not what the include order gives",
            line.text);
    if (!accepted.empty()) stack.push_back({accepted.front(), 0, std::deque<int>(accepted.begin() + 1, accepted.end())});
  }
  // END may stop a pass in the middle of an include file. Only a pass that ran out must have used
  // up all the files.
  if (!pass.endProcessed) {
    settle();
    Require(stack.empty(), "the pass ran out while the include order gives more lines");
  }
}

}  // namespace

// Copies the bytes rather than keeping a view of them. In `letter` a blank stands for no error,
// and the listing and the checks all test for that.
void ObservedLine::Take(const FinishedLine& finished) {
  lineAddress = finished.address;
  bytes.assign(finished.bytes.begin(), finished.bytes.end());
  letter = LetterOf(finished.letter);
  noStatement = finished.noStatement;
  recordBreak = finished.recordBreak;
  end = finished.end;
  listed = finished.listed;
}

// Ends the process by abort, which a fuzzer takes as a crash and so keeps the input. The texts are
// views and need not end in a NUL, hence the printed lengths; the detail is cut after 600
// characters.
void Require(bool condition, std::string_view what, std::string_view detail) {
  if (condition) return;
  std::fprintf(stderr, "INVARIANT VIOLATED: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    const std::size_t shown = detail.size() < 600 ? detail.size() : 600;
    std::fprintf(stderr, "  %.*s%s\n", static_cast<int>(shown), detail.data(), shown < detail.size() ? "..." : "");
  }
  std::abort();
}

// Without batch use `typed` is ignored here: the caller must already have queued it as keys in
// `os`.
int RunProgram(OsServices& os, const std::string& typed, bool batch) {
  if (!batch) return RunAssembler(os);
  RunSettings settings;
  settings.typedLine = typed;
  return RunAssembler(os, settings);
}

const IncludeFiles& StandardIncludeFiles() {
  static const IncludeFiles files = {
      {"INC/REGS.INC", "$NOLIST\r\nP4\tDATA\t0C0H\r\nFLAG\tBIT\t20H.1\r\n$LIST\r\n"},
      {"INC/CODE.INC", "\tMOV\tA,#P4\r\n$INCLUDE(more.inc)\r\n\tRET\r\n"},
      {"INC/MORE.INC", "\tNOP\r\n\tMOV\tA,#UNDEF\r\n"},
      {"SELF.INC", "\tDB\t1\r\n$INCLUDE(SELF.INC)\r\n"},
      {"LAST.INC", "\tEND\r\n"},
  };
  return files;
}

// Runs the engine alone on a fresh host, so disk limits and keys of the run being checked have no
// influence on the result. An exception from the engine is reported as a violation.
ObservedAssembly ObserveAssembly(std::string_view source, const IncludeFiles& includes,
                                 const std::vector<std::string>& madeFiles) {
  MemoryOs os;
  os.AddFile(0, "PROG.H51", source);
  for (const auto& [name, contents] : includes) os.AddFile(0, name, contents);
  ObservedAssembly run;
  AssemblyJob job;
  job.source.name = {'P', 'R', 'O', 'G', ' ', ' ', ' ', ' '};
  job.source.type = {'H', '5', '1'};
  job.listing = ListingKind::kNone;
  job.reusePass2 = false;  // pass 3 assembles every line itself
  for (const std::string& made : madeFiles) {
    FileHandle& handle = job.notIncludable.emplace_back();
    // Each name in madeFiles needs a dot: the part before it fills the name field and the part
    // after it the type field, each cut at the size of the field.
    const std::size_t dot = made.find('.');
    for (std::size_t i = 0; i < dot && i < handle.name.size(); ++i) handle.name[i] = made[i];
    for (std::size_t i = 0; dot + 1 + i < made.size() && i < handle.type.size(); ++i) handle.type[i] = made[dot + 1 + i];
  }
  PassRecorder recorder(run);
  try {
    Assemble(os, job, &recorder);
    Require(os.OpenFiles() == 0, "the engine left a file open");
  } catch (const std::exception& e) {
    Require(false, "the engine threw", e.what());
  }
  return run;
}

std::string ExpectedHexFile(const ObservedPass& pass2) {
  std::string out;
  std::vector<std::uint8_t> record;
  std::uint16_t recordAddress = 0;
  auto putRecord = [&out](std::uint16_t address, std::uint8_t type, const std::vector<std::uint8_t>& data) {
    // The sum covers length, both address bytes, type and data, modulo 256; the record ends with
    // its negative, so that all its bytes add up to 0. One byte 00 at 0100H sums to 02, giving
    // ":0101000000FE".
    std::uint8_t sum = static_cast<std::uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
    out += ':';
    AppendHexByte(out, static_cast<std::uint8_t>(data.size()));
    AppendHexWord(out, address);
    AppendHexByte(out, type);
    for (std::uint8_t b : data) {
      AppendHexByte(out, b);
      sum = static_cast<std::uint8_t>(sum + b);
    }
    AppendHexByte(out, static_cast<std::uint8_t>(-sum));
    out += "\r\n";
  };
  // Does nothing when no bytes are waiting, so it can be called at each break without making empty
  // records.
  auto flush = [&] {
    if (!record.empty()) putRecord(recordAddress, 0x00, record);
    record.clear();
  };
  for (const ObservedLine& line : pass2.lines) {
    // When the pass processed END, its last line is the END line, which adds no data; its address
    // is used in the closing record below.
    if (&line == &pass2.lines.back() && pass2.endProcessed) break;
    if (line.recordBreak) {
      flush();
      continue;
    }
    std::uint16_t address = line.lineAddress;
    for (std::uint8_t b : line.bytes) {
      // A record takes the address of its first byte and may span several source lines, since only
      // 16 bytes, a record break or the end of memory close it. Twenty bytes in a row from 0100H
      // give records at 0100H and 0110H.
      if (record.empty()) recordAddress = address;
      record.push_back(b);
      address = static_cast<std::uint16_t>(address + 1);
      if (record.size() == 16 || address == 0) flush();  // no record crosses FFFFH
    }
  }
  flush();
  putRecord(pass2.endAddress, 0x01, {});
  // At least one 1AH is added, so a text that already fills its last 128 bytes grows by another
  // 128.
  do {
    out += '\x1a';
  } while (out.size() % 128 != 0);
  return out;
}

std::string ExpectedListing(const ObservedAssembly& run, ListingTo to) {
  const ObservedPass& pass3 = run.passes[2];
  ListingModel listing(to != ListingTo::kNowhere);
  for (const ObservedLine& line : pass3.lines) {
    if (to == ListingTo::kNowhere) {
      if (line.letter == ' ') continue;
      // Of the three pieces written for a faulty line only the error line counts as a row. Testing
      // for a full page here puts a new page before the source line, never between it and its
      // message.
      if (listing.LinesLeft() == 0) listing.NewPage();
      listing.Raw(ListingModel::Prefix(line) + Expanded(line.text) + "\r\n");
      listing.ErrorLine(line.letter);
      listing.Raw("\r\n");
      continue;
    }
    listing.SourceLine(line);
    // A faulty line gets its message in place of continuation rows, so bytes after the fourth are
    // not shown for it.
    if (line.letter != ' ') {
      listing.ErrorLine(line.letter);
    } else if (line.listed) {
      listing.Continuations(line);
    }
  }
  // A pass that ran out without END leaves neither a symbol table nor a summary.
  if (to != ListingTo::kNowhere && pass3.endProcessed) {
    listing.SymbolTable(run.afterPass3);
    if (to == ListingTo::kFile) {
      listing.Raw(ExpectedSummary(run));
      std::string& text = listing.Text();
      do {
        text += '\x1a';
      } while (text.size() % 128 != 0);
    }
  }
  return listing.Text();
}

// The date and time are fixed text, so the comparison holds only while the in-memory host's clock
// gives exactly these.
std::string ExpectedSummary(const ObservedAssembly& run) {
  const std::uint32_t errors = run.passes[2].errorCount;
  return (errors == 0 ? std::string("NO") : std::to_string(errors)) +
         " ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n03-05-1987\r\n09:04:07\r\n";
}

std::string ExpectedDiagnostics(const ObservedAssembly& run, std::string_view sourceName) {
  std::string out;
  for (const ObservedLine& line : run.passes[2].lines) {
    if (line.letter == ' ') continue;
    out += line.fromSource ? std::string(sourceName) : line.sourceName;
    out += ':' + std::to_string(line.lineNumber) + ':' + std::to_string(line.column + 1) + ": error: " + line.letter +
           ' ';
    out += TextOf(line.letter);
    if (!line.detail.empty()) out += ": " + line.detail;
    out += '\n';
  }
  return out;
}

std::string_view UnsettledMessage(bool withHex) {
  return withHex ? "\r\nPHASE ERRORS DO NOT SETTLE - HEX file deleted\r\n" : "\r\nPHASE ERRORS DO NOT SETTLE\r\n";
}

int ExpectedStatus(const ObservedAssembly& run) {
  // An early end outranks the error count: a run that did not settle is aborted even if pass 3
  // found no error.
  if (run.abortedInPass != 0 || !run.settled) return kExitAborted;
  return run.passes[2].errorCount == 0 ? kExitClean : kExitFaulty;
}

void CheckPasses(const ObservedAssembly& run, std::string_view source, const IncludeFiles& includes,
                 const std::vector<std::string>& madeFiles) {
  const std::string visibleSource = Visible(source);
  for (const ObservedPass& pass : run.passes) {
    if (!pass.ran) continue;
    CheckIncludeOrder(pass, includes, madeFiles);
    std::string visibleLines;
    std::uint32_t faulty = 0;
    std::uint32_t number = 0;
    for (const ObservedLine& line : pass.lines) {
      // Only lines of the source advance the number, so lines from include files in between do not
      // disturb the sequence.
      if (line.fromSource) Require(line.lineNumber == ++number, "line numbers out of step");
      for (char c : line.text) {
        const auto u = static_cast<std::uint8_t>(c);
        Require((u >= 0x20 && u != 0x7F) || c == '\t', "the reader delivered a control character", line.text);
      }
      Require(TabsOnlyInQuotes(line.text), "the reader kept a tab outside a quoted text", line.text);
      Require(Expanded(line.text).size() <= kLineTextRoom, "a line longer than 130 columns", line.text);
      if (line.letter != ' ') ++faulty;
      // Limited to pass 3 because the recorder fills in `detail` for that pass alone.
      if (&pass == &run.passes[2] && (line.letter == 'U' || line.letter == 'M' || line.letter == 'W')) {
        // The name the error is about stands in the line.
        std::string folded;
        for (char c : line.text) folded += static_cast<char>(FoldUpper(static_cast<std::uint8_t>(c)));
        Require(!line.detail.empty() && folded.find(line.detail) != std::string::npos,
                "a U, M or W that names no name of its line", line.text + " / " + line.detail);
      }
      // A line listed without an address (blank, comment, or in a skipped
      // branch) was not assembled: it has no bytes.
      if (line.noStatement) Require(line.bytes.empty(), "a line without a statement has bytes", line.text);
      // No byte lies beyond FFFFH: none wraps to 0000H.
      Require(line.lineAddress + line.bytes.size() <= 0x10000, "a line's bytes run beyond FFFFH", line.text);
      // A statement occupies what it emitted: the next line starts behind it.
      if (&line != &pass.lines.back()) {
        const ObservedLine& next = (&line)[1];
        if (!line.recordBreak) {  // ORG and DS move the counter themselves
          Require(next.startAddress == static_cast<std::uint16_t>(line.startAddress + line.bytes.size()),
                  "the location counter did not advance by the line's bytes", line.text);
        }
      }
      if (line.fromSource) visibleLines += Visible(line.text);  // include files hold their own
    }
    Require(faulty == pass.errorCount, "ErrorCount differs from the lines with a letter");
    // The reader may drop characters of the source, but may not add any or change their order.
    Require(IsSubsequence(visibleLines, visibleSource), "the lines hold characters the source does not",
            visibleLines);
  }
  // Pass 2 runs until its symbols settle; passes that start from the same
  // symbol values must assemble alike.
  Require(run.pass2Runs >= 1 || run.abortedInPass == 1, "pass 2 never ran");
  // Three ends are allowed: the symbols settled, at least 16 runs were made and the last changed
  // no name for the first time, or a pass ran out without END.
  Require(run.settled || (run.pass2Runs >= 16 && !run.lastRunChangedANewName) || run.abortedInPass != 0,
          "pass 2 stopped before its symbols settled");
  if (run.settled && run.abortedInPass == 0) {
    Require(run.beforePass2 == run.beforePass3, "pass 3 began with other symbols than the last run of pass 2");
  }
  const ObservedPass& pass2 = run.passes[1];
  const ObservedPass& pass3 = run.passes[2];
  if (pass2.ran && pass3.ran && pass2.endProcessed && pass3.endProcessed) {
    // Looser than the plain comparison above: of the flags only the low two bits must agree. It
    // also serves runs that did not settle, where passes 2 and 3 are compared only if they began
    // alike.
    auto sameValues = [](const std::vector<ObservedSymbol>& a, const std::vector<ObservedSymbol>& b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].value != b[i].value || (a[i].flags & 3) != (b[i].flags & 3) ||
            a[i].registerEquate != b[i].registerEquate || a[i].definedInPass != b[i].definedInPass ||
            a[i].withdrawn != b[i].withdrawn) {
          return false;
        }
      }
      return true;
    };
    if (sameValues(run.beforePass2, run.beforePass3)) {
      Require(pass2.lines.size() == pass3.lines.size(), "passes 2 and 3 read different numbers of lines");
      for (std::size_t i = 0; i < pass2.lines.size(); ++i) {
        const ObservedLine& a = pass2.lines[i];
        const ObservedLine& b = pass3.lines[i];
        Require(a.startAddress == b.startAddress && a.lineAddress == b.lineAddress && a.bytes == b.bytes &&
                    a.letter == b.letter,
                "passes 2 and 3 assembled a line differently from the same symbols", a.text);
      }
    }
  }
}

}  // namespace trevanik::fuzzing
