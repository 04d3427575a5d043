// as31_program_test.cpp - generated programs against the as31 assembler
//
// Each seed yields one random program, described once and written twice: in
// this assembler's syntax and in as31's. Both assemblers must take it without
// a message, and both memory images must agree byte for byte.
//
// A program has constants (EQU, DATA, BIT; more of them between the
// sections, so that some are used before their definition), then three
// sections, each in a 2 KB block of its own, with routines, a table and DS.
// Every instruction form of codegen/as31_forms.h occurs in every program, and
// each operand is written in turn as a number (in every spelling), a name
// (constants, labels, predefined names), an expression (every operator as31
// has an equivalent for) or with a character constant (',' and ';' among
// them). An operand may start and end with a bracket, as #(1+2)*(3+4)
// does, and blanks may stand around any comma, MOVC's too. DB and DW items
// are numbers, names, labels, expressions, character constants, expressions
// with one and texts. Labels are referred to backwards and forwards by
// jumps, calls, MOV DPTR and DW. Between them the seeds use all of this; a
// test of its own sees to that.
//
// The writer lays out every address itself: relative jumps stay in reach,
// AJMP and ACALL in their block, no value comes near 8000H..8007H (registers
// there), EQUs refer only to earlier EQUs (as31 needs their values in its
// first pass), and a bit address written as an expression gets a name in
// as31's text (as31 takes none there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/as31_forms.h"
#include "support/as31.h"
#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik {
namespace {

constexpr unsigned kPrograms = 12;  // the seeds 1..12

// ---- Random choices ---------------------------------------------------------------

// std::mt19937 gives the same numbers with every library, the distributions
// of <random> need not: the choices are made here.
class Dice {
 public:
  explicit Dice(unsigned seed) : engine_(seed) {}
  unsigned Below(std::size_t n) { return static_cast<unsigned>(engine_() % n); }
  long Between(long low, long high) {
    return low + static_cast<long>(Below(static_cast<std::size_t>(high - low + 1)));
  }
  bool Percent(unsigned percent) { return Below(100) < percent; }
  template <typename List>
  const auto& Of(const List& list) {
    return list[Below(std::size(list))];
  }

 private:
  std::mt19937 engine_;
};

// ---- Expressions in both syntaxes ----------------------------------------------------

// How tightly this assembler's operators bind (README, "Expressions").
constexpr int kTerm = 9;
constexpr int kPrefix = 7;
constexpr int kRes = 6;
constexpr int kProduct = 5;
constexpr int kSum = 4;
constexpr int kAnd = 3;
constexpr int kOr = 2;

struct Expr {
  std::string ours;    // this assembler's text
  std::string theirs;  // as31's text
  long value = 0;
  int binding = kTerm;
  bool theirsBare = true;   // as31's text needs no brackets inside another expression
  bool delimiters = false;  // holds ',' or ';' as a character constant
  bool lone = false;        // is a character constant alone
};

bool Safe(long value) {
  return value >= 0 && value <= 0xFFFF && (value < 0x8000 || value > 0x8007);
}

std::string Digits(unsigned long value, unsigned base) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value != 0);
  return digits;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Hex16(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04XH", value & 0xFFFF);
  return text;
}

bool Delimiter(char c) { return c == ',' || c == ';'; }

// A character inside this assembler's quotes and inside as31's.
std::string OurCharacter(char c) { return c == '\'' ? "''" : std::string(1, c); }
std::string TheirCharacter(char c) {
  return c == '\'' ? "\\'" : c == '\\' ? "\\\\" : std::string(1, c);
}
std::string TheirStringCharacter(char c) {
  return c == '"' ? "\\\"" : c == '\\' ? "\\\\" : std::string(1, c);
}

Expr Character(char c) {
  Expr e;
  e.ours = "'" + OurCharacter(c) + "'";
  e.theirs = "'" + TheirCharacter(c) + "'";
  e.value = static_cast<unsigned char>(c);
  e.lone = true;
  e.delimiters = Delimiter(c);
  return e;
}

// 'AB': the first character in the low byte.
Expr CharacterPair(char first, char second) {
  Expr e;
  e.ours = "'" + OurCharacter(first) + OurCharacter(second) + "'";
  e.theirs = "(('" + TheirCharacter(second) + "'*256)+'" + TheirCharacter(first) + "')";
  e.value = static_cast<unsigned char>(first) | static_cast<unsigned char>(second) << 8;
  e.lone = true;
  e.delimiters = Delimiter(first) || Delimiter(second);
  return e;
}

std::string Ours(const Expr& e, bool bracket) { return bracket ? "(" + e.ours + ")" : e.ours; }
std::string Theirs(const Expr& e) { return e.theirsBare ? e.theirs : "(" + e.theirs + ")"; }

Expr Joined(const Expr& left, const Expr& right, std::string ours, std::string theirs, long value,
            int binding) {
  Expr e;
  e.ours = std::move(ours);
  e.theirs = std::move(theirs);
  e.value = value;
  e.binding = binding;
  e.theirsBare = false;
  e.delimiters = left.delimiters || right.delimiters;
  return e;
}

// This assembler's text brackets only what its precedence needs; as31's
// brackets every inner operation (its precedence differs: 1|2*3 is 9).
Expr Infix(const Expr& left, const std::string& ours, int binding, std::string_view theirs,
           const Expr& right, long value) {
  return Joined(left, right,
                Ours(left, left.binding < binding) + ours + Ours(right, right.binding <= binding),
                Theirs(left) + std::string(theirs) + Theirs(right), value, binding);
}

// A prefix operator; as31's text comes whole.
Expr Prefix(const std::string& ours, const Expr& operand, std::string theirs, long value,
            bool theirsBare = true) {
  Expr e = operand;
  e.ours = ours + Ours(operand, operand.binding < kPrefix);
  e.theirs = std::move(theirs);
  e.theirsBare = theirsBare;
  e.value = value;
  e.binding = kPrefix;
  e.lone = false;
  return e;
}

Expr Negated(const Expr& operand) {
  return Prefix("-", operand, "-" + Theirs(operand), -operand.value, false);
}

// ---- The program ------------------------------------------------------------------------

enum class Kind { kNumber, kName, kExpression, kCharacter };
constexpr std::string_view kKindNames[] = {"number", "name", "expression", "character"};

enum class Item { kNumber, kName, kLabel, kExpression, kCharacter, kCharacterExpression, kText };
constexpr std::string_view kItemNames[] = {
    "number", "name", "label", "expression", "character", "character expression", "text"};

struct Spelling {
  std::string_view name;
  unsigned base;
  std::string_view suffix;
};
constexpr Spelling kNumberSpellings[] = {
    {"hex H", 16, "H"},     {"hex h", 16, "h"},   {"decimal", 10, ""}, {"decimal D", 10, "D"},
    {"decimal d", 10, "d"}, {"octal Q", 8, "Q"},  {"octal O", 8, "O"}, {"octal q", 8, "q"},
    {"octal o", 8, "o"},    {"binary B", 2, "B"}, {"binary b", 2, "b"}};
constexpr std::string_view kLabelStyles[] = {"in column 1", "in column 1 with colon",
                                             "with colon and blank", "indented with colon"};

struct Statement {
  enum class Type { kWritten, kInstruction, kBytes, kWords };
  Type type = Type::kWritten;
  std::string ours;    // the line, once written
  std::string theirs;  // as31's line, after the lines it needs ahead of it
  std::string label;   // a label defined on this line
  unsigned labelStyle = 0;
  const testing::As31Form* form = nullptr;
  unsigned turn = 0;                                // how often the program had the form before
  std::vector<std::pair<Item, std::string>> items;  // DB or DW items; a text item's text
  std::string remark;
  std::uint16_t address = 0;
  std::uint16_t size = 0;
  std::size_t constantsBefore = 0;  // constants defined on earlier lines
  int ourLine = 0;
  int theirLine = 0;
};

struct Program {
  std::string ours;
  std::string theirs;
  std::vector<Statement> statements;
  std::set<std::string> features;  // what the program uses, by name
};

struct Name {
  std::string_view ours;
  long value;
  std::string_view theirs;
};
constexpr Name kByteNames[] = {
    {"ACC", 0xE0, "ACC"},   {"B", 0xF0, "B"},       {"PSW", 0xD0, "PSW"},   {"SP", 0x81, "SP"},
    {"DPL", 0x82, "DPL"},   {"DPH", 0x83, "DPH"},   {"P0", 0x80, "P0"},     {"P1", 0x90, "P1"},
    {"P2", 0xA0, "P2"},     {"P3", 0xB0, "P3"},     {"IE", 0xA8, "IE"},     {"IP", 0xB8, "IP"},
    {"IEC", 0xA8, "0A8H"},  {"IPC", 0xB8, "0B8H"},  {"TCON", 0x88, "TCON"}, {"TMOD", 0x89, "TMOD"},
    {"TL0", 0x8A, "TL0"},   {"TL1", 0x8B, "TL1"},   {"TH0", 0x8C, "TH0"},   {"TH1", 0x8D, "TH1"},
    {"SCON", 0x98, "SCON"}, {"SBUF", 0x99, "SBUF"},
};
constexpr std::string_view kBitBytes[] = {"ACC", "B",  "PSW", "P0",   "P1",  "P2",
                                          "P3",  "IE", "IP",  "TCON", "SCON"};
constexpr std::string_view kBitNames[] = {
    "CY",  "AC",  "F0",  "RS1", "RS0", "OV",   "P",    "EA",  "ES",  "ET1", "EX1",
    "ET0", "EX0", "PS",  "PT1", "PX1", "PT0",  "PX0",  "TF1", "TR1", "TF0", "TR0",
    "IE1", "IT1", "IE0", "IT0", "SM0", "SM1",  "SM2",  "REN", "TB8", "RB8", "TI",
    "RI",  "RD",  "WR",  "T1",  "T0",  "INT1", "INT0", "TXD", "RXD",
};
// Characters that need care in quotes or in an operand scan, drawn often.
constexpr char kAwkward[] = {',', ';', '\'', '"', ' ', '\\', '(', ')', '$', '*'};
constexpr std::string_view kRemarks[] = {
    "next byte", "it's the count", "a, b and c", "'quoted', \"too\"",
    "x;y",       "(open",          "#'A',$",     "done"};

struct Symbol {
  std::string name;
  long value;
};

struct Label {
  std::string name;
  std::uint16_t address;
  std::size_t statement;  // where it is defined
};

// Where an operand stands.
struct Context {
  bool labels = true;         // labels and $ may be named
  std::size_t constants = 0;  // the first so many constants may be named
  std::uint16_t here = 0;     // the address of the statement
  std::size_t statement = 0;  // its index
  std::string place;          // for the features: the form and the placeholder, DB or DW
  std::string slot;           // the placeholder, DB or DW
};

class Writer {
 public:
  explicit Writer(unsigned seed) : dice_(seed), seed_(seed) {}
  Program Write();

 private:
  // The layout: statements with their sizes and addresses.
  void Add(Statement statement);
  void Line(std::string ours, std::string theirs);
  void Comment(std::string_view text) { Line("; " + std::string(text), "; " + std::string(text)); }
  std::string NewName(std::string_view stem) {
    return std::string(stem) + std::to_string(++names_);
  }
  Context Constant() const;
  void Constants(int count);
  void Section(unsigned block);
  void Routine(int instructions);
  void Table();
  void Reserve();

  // The writing, once every label has its address.
  void WriteInstruction(Statement& s);
  void WriteData(Statement& s);
  Expr DataItem(Item item, const std::string& text, bool bytes, const Context& c);
  std::string LabelField(const Statement& s, bool alone);
  std::string Comma();
  Expr Operand(char placeholder, Kind kind, const Statement& s, const Context& c,
               std::string& ahead);
  Expr Chosen(char placeholder, Kind kind, const Statement& s, const Context& c,
              std::string& ahead);

  Expr Number(long value);
  Expr Named(std::string_view ours, std::string_view theirs, long value);
  Expr Of(const Symbol& symbol) { return Named(symbol.name, symbol.name, symbol.value); }
  Expr Of(const Label& label, const Context& c);
  Expr Here(const Context& c);
  Expr ByteOf(const Expr& word, bool high);
  Expr Build(long value, int depth, const Context& c);
  Expr Leaf(long value, const Context& c);
  Expr Anchor(const Context& c);
  Expr Plus(const Expr& anchor, long value, int depth, const Context& c);
  Expr WithCharacter(long value, const Context& c);
  Expr Top(long value, int depth, const Context& c);
  Expr ByteName(const Context& c);
  Expr Target(Kind kind, long low, long high, const Context& c);
  long Word();
  char AnyCharacter();
  std::string Operator(std::string_view word);
  void Note(std::string feature) { features_.insert(std::move(feature)); }

  Dice dice_;
  unsigned seed_;
  std::vector<Statement> statements_;
  std::vector<Symbol> constants_;  // EQU, in the order of definition
  std::vector<Symbol> datas_;      // DATA
  std::vector<Symbol> bits_;       // BIT
  std::vector<Label> labels_;
  std::vector<const testing::As31Form*> deck_;
  std::vector<unsigned> turns_ = std::vector<unsigned>(std::size(testing::kAs31Forms));
  std::uint16_t location_ = 0;
  unsigned names_ = 0;
  unsigned routines_ = 0;
  unsigned auxiliaries_ = 0;
  std::set<std::string> features_;
};

// ---- The layout ---------------------------------------------------------------------------

void Writer::Add(Statement statement) {
  statement.address = location_;
  statement.constantsBefore = constants_.size();
  location_ = static_cast<std::uint16_t>(location_ + statement.size);
  if (!statement.label.empty()) {
    labels_.push_back({statement.label, statement.address, statements_.size()});
    statement.labelStyle = dice_.Below(std::size(kLabelStyles));
  }
  statements_.push_back(std::move(statement));
}

void Writer::Line(std::string ours, std::string theirs) {
  Statement s;
  s.ours = std::move(ours);
  s.theirs = std::move(theirs);
  Add(std::move(s));
}

// An operand of EQU and DS: earlier constants only, no label.
Context Writer::Constant() const {
  Context c;
  c.labels = false;
  c.constants = constants_.size();
  return c;
}

void Writer::Constants(int count) {
  for (int i = 0; i < count; ++i) {
    const unsigned what = dice_.Below(10);
    const std::string name = NewName(what < 2 ? "V" : what < 4 ? "F" : "K");
    const std::string field = name + (dice_.Percent(50) ? "\t" : " ");
    if (what < 2) {  // DATA: a byte of internal RAM, some bit-addressable
      const Expr e =
          Number(dice_.Percent(50) ? dice_.Between(0x20, 0x2F) : dice_.Between(0x30, 0x7F));
      Line(field + "DATA\t" + e.ours, "\t.equ\t" + name + ", " + e.theirs);
      datas_.push_back({name, e.value});
      Note("DATA");
    } else if (what < 4) {  // BIT: a bit of a byte, or a bit address
      std::vector<Expr> bytes{Number(dice_.Between(0x20, 0x2F))};
      for (const Symbol& data : datas_) {
        if (data.value < 0x30) bytes.push_back(Of(data));
      }
      const Expr byte = dice_.Of(bytes);
      const long bit = dice_.Between(0, 7);
      if (dice_.Percent(60)) {
        const std::string selector = "." + std::to_string(bit);
        Line(field + "BIT\t" + byte.ours + selector,
             "\t.flag\t" + name + ", " + byte.theirs + selector);
        bits_.push_back({name, (byte.value - 0x20) * 8 + bit});
        Note("BIT byte.n");
      } else {
        const Expr e = Number(dice_.Between(0, 0xFF));
        Line(field + "BIT\t" + e.ours, "\t.equ\t" + name + ", " + e.theirs);
        bits_.push_back({name, e.value});
        Note("BIT number");
      }
    } else {  // EQU: a byte or a word, from numbers, characters and earlier constants
      const long value = dice_.Percent(60) ? dice_.Between(0, 0xFF) : Word();
      const Expr e = Top(value, 2, Constant());
      Line(field + "EQU\t" + e.ours, "\t.equ\t" + name + ", " + e.theirs);
      constants_.push_back({name, value});
      Note("EQU");
    }
  }
}

void Writer::Reserve() {
  const Expr e = Top(dice_.Between(1, 24), 1, Constant());
  Statement s;
  s.ours = "\tDS\t" + e.ours;
  s.theirs = "\t.skip\t" + e.theirs;
  s.size = static_cast<std::uint16_t>(e.value);
  Add(std::move(s));
  Note("DS");
}

void Writer::Routine(int instructions) {
  Line("", "");
  Comment("routine " + std::to_string(++routines_) + ": it's generated, don't edit");
  Statement next;
  next.label = NewName("L");
  if (dice_.Percent(30)) {  // the entry label alone on its line
    Add(std::move(next));
    next = Statement();
  }
  for (int i = 0; i < instructions; ++i) {
    if (deck_.empty()) {  // every form once, in a new order
      for (const testing::As31Form& form : testing::kAs31Forms) deck_.push_back(&form);
      for (std::size_t k = deck_.size(); k > 1; --k) std::swap(deck_[k - 1], deck_[dice_.Below(k)]);
    }
    next.type = Statement::Type::kInstruction;
    next.form = deck_.back();
    deck_.pop_back();
    next.turn = turns_[static_cast<std::size_t>(next.form - testing::kAs31Forms)]++;
    next.size = next.form->size;
    if (next.label.empty() && dice_.Percent(25)) next.label = NewName("L");
    if (dice_.Percent(15)) next.remark = dice_.Of(kRemarks);
    Add(std::move(next));
    next = Statement();
    if (dice_.Percent(4)) Comment("a remark line, with 'quotes', commas; and more");
  }
}

void Writer::Table() {
  Line("", "");
  const std::string start = NewName("TAB");
  const std::string end = NewName("TEND");
  const std::uint16_t first = location_;
  const long lines = dice_.Between(3, 6);
  for (long i = 0; i < lines; ++i) {
    Statement s;
    s.type = dice_.Percent(60) ? Statement::Type::kBytes : Statement::Type::kWords;
    const bool bytes = s.type == Statement::Type::kBytes;
    if (i == 0) s.label = start;
    for (long k = dice_.Between(1, bytes ? 6 : 4); k > 0; --k) {
      Item item = static_cast<Item>(dice_.Below(std::size(kItemNames)));
      if (bytes && item == Item::kLabel) item = Item::kName;
      if (!bytes && item == Item::kText) item = Item::kCharacter;
      std::string text;
      for (long n = item == Item::kText ? dice_.Between(2, 14) : 0; n > 0; --n) {
        text += dice_.Percent(25) ? dice_.Of(kAwkward) : static_cast<char>(dice_.Between(' ', '~'));
      }
      s.size = static_cast<std::uint16_t>(s.size + (!bytes ? 2 : text.empty() ? 1 : text.size()));
      s.items.emplace_back(item, std::move(text));
    }
    if (dice_.Percent(20)) s.remark = dice_.Of(kRemarks);
    Add(std::move(s));
  }
  Statement last;
  last.label = end;
  Add(std::move(last));
  const std::string name = NewName("TLEN");
  Line(name + "\tEQU\t" + end + "-" + start, "\t.equ\t" + name + ", " + end + "-" + start);
  constants_.push_back({name, location_ - first});
}

void Writer::Section(unsigned block) {
  Line("", "");
  Comment("a section in the block at " + Hex16(block * 0x800));
  location_ = static_cast<std::uint16_t>(block * 0x800 + dice_.Between(0, 0x1FF));
  const Expr origin = Number(location_);
  Line("\tORG\t" + origin.ours, "\t.org\t" + origin.theirs);
  Constants(static_cast<int>(dice_.Between(2, 6)));
  for (int routine = 0; routine < 4; ++routine) {
    Routine(static_cast<int>(dice_.Between(10, 17)));  // 120 or more: every form
    if (dice_.Percent(25)) Reserve();
  }
  Table();
}

// ---- Numbers, names and expressions ------------------------------------------------------

Expr Writer::Number(long value) {
  const unsigned long v = static_cast<unsigned long>(value);
  const Spelling& spelling = dice_.Of(kNumberSpellings);
  Note("number " + std::string(spelling.name));
  std::string hex = Digits(v, 16);
  if (std::isdigit(static_cast<unsigned char>(hex[0])) == 0) hex = "0" + hex;
  if (dice_.Percent(30)) hex = Lower(hex);
  Expr e;
  e.value = value;
  e.ours = std::string(dice_.Percent(15) ? dice_.Between(1, 3) : 0, '0') +
           (spelling.base == 16 ? hex : Digits(v, spelling.base)) + std::string(spelling.suffix);
  // as31's spellings; there a leading 0 does not make octal.
  const bool upper = dice_.Percent(50);
  const std::string theirs[] = {(upper ? "0X" : "0x") + Lower(Digits(v, 16)),
                                hex + (upper ? "H" : "h"),
                                Digits(v, 10),
                                Digits(v, 10) + (upper ? "D" : "d"),
                                Digits(v, 8) + (upper ? "O" : "o"),
                                (upper ? "0B" : "0b") + Digits(v, 2),
                                Digits(v, 2) + (upper ? "B" : "b")};
  e.theirs = dice_.Of(theirs);
  return e;
}

// A name in any case for this assembler, as defined for as31.
Expr Writer::Named(std::string_view ours, std::string_view theirs, long value) {
  Expr e;
  e.ours = std::string(ours);
  const unsigned style = dice_.Below(6);
  if (style == 0) e.ours = Lower(e.ours);
  if (style == 1) e.ours = e.ours.substr(0, 1) + Lower(e.ours.substr(1));
  e.theirs = std::string(theirs);
  e.value = value;
  return e;
}

Expr Writer::Of(const Label& label, const Context& c) {
  const std::string way = label.statement > c.statement ? " forward" : " backward";
  Note(c.place + way);
  Note(c.slot + way);
  return Named(label.name, label.name, label.address);
}

Expr Writer::Here(const Context& c) {
  Note("operator $");
  Expr e;
  e.ours = "$";
  e.theirs = "*";
  e.value = c.here;
  return e;
}

std::string Writer::Operator(std::string_view word) {
  Note("operator " + std::string(word));
  return dice_.Percent(25) ? Lower(std::string(word)) : std::string(word);
}

// .HIGH. or .LOW. of a 16-bit value.
Expr Writer::ByteOf(const Expr& word, bool high) {
  if (high) {
    return Prefix(Operator(".HIGH."), word, "(" + Theirs(word) + ">>8)", word.value >> 8);
  }
  return Prefix(Operator(".LOW."), word, "(" + Theirs(word) + "&255)", word.value & 0xFF);
}

long Writer::Word() {
  long value = dice_.Between(0, 0xFFFF);
  while (!Safe(value)) value = dice_.Between(0, 0xFFFF);
  return value;
}

char Writer::AnyCharacter() {
  return dice_.Percent(35) ? dice_.Of(kAwkward) : static_cast<char>(dice_.Between(' ', '~'));
}

// A term: a number, a character constant or a constant of this value.
Expr Writer::Leaf(long value, const Context& c) {
  if (value >= ' ' && value <= '~' && dice_.Percent(20)) {
    return Character(static_cast<char>(value));
  }
  if (dice_.Percent(25)) {
    for (std::size_t i = 0; i < c.constants; ++i) {
      if (constants_[i].value == value) return Of(constants_[i]);
    }
  }
  return Number(value);
}

// A value to start from: a constant, a predefined name, a label, a byte of
// a label, $.
Expr Writer::Anchor(const Context& c) {
  const unsigned what = dice_.Below(c.labels ? 5 : 2);
  if (what == 0 && c.constants > 0) return Of(constants_[dice_.Below(c.constants)]);
  if (what == 2) return Of(dice_.Of(labels_), c);
  if (what == 3) return ByteOf(Of(dice_.Of(labels_), c), dice_.Percent(50));
  if (what == 4) return Here(c);
  const Name& name = dice_.Of(kByteNames);
  return Named(name.ours, name.theirs, name.value);
}

// anchor+(value-anchor) or anchor-(anchor-value).
Expr Writer::Plus(const Expr& anchor, long value, int depth, const Context& c) {
  if (anchor.value == value) return anchor;
  if (anchor.value < value) {
    return Infix(anchor, Operator("+"), kSum, "+", Build(value - anchor.value, depth, c), value);
  }
  return Infix(anchor, Operator("-"), kSum, "-", Build(anchor.value - value, depth, c), value);
}

// An expression of `value` that holds a character constant.
Expr Writer::WithCharacter(long value, const Context& c) {
  if (value >= ' ' && value <= '~' && dice_.Percent(30)) {
    return Character(static_cast<char>(value));
  }
  const Expr ch = Character(AnyCharacter());
  if (ch.value == value) return ch;
  if (ch.value > value) {
    return Infix(ch, Operator("-"), kSum, "-", Build(ch.value - value, 1, c), value);
  }
  const Expr rest = Build(value - ch.value, 1, c);
  return dice_.Percent(50) ? Infix(ch, Operator("+"), kSum, "+", rest, value)
                           : Infix(rest, Operator("+"), kSum, "+", ch, value);
}

// An expression of `value` (0..FFFFH) whose every part stays in 0..FFFFH
// and away from 8000H..8007H; operands of / and .MOD. stay positive.
Expr Writer::Build(long value, int depth, const Context& c) {
  if (depth <= 0 || dice_.Percent(15)) return Leaf(value, c);
  const auto sub = [&](long v) { return Build(v, depth - 1, c); };
  const long random = Word();
  switch (dice_.Below(14)) {
    case 0:
    case 1:
      return Plus(Anchor(c), value, depth - 1, c);
    case 2: {
      const long m = dice_.Between(2, 16);
      const Expr product =
          Infix(sub(value / m), Operator("*"), kProduct, "*", Number(m), value / m * m);
      if (value % m == 0) return product;
      return Infix(product, Operator("+"), kSum, "+", sub(value % m), value);
    }
    case 3: {
      const long k = dice_.Between(1, 8);
      const long low = value & ((1L << k) - 1);
      const Expr shifted =
          Infix(sub(value >> k), Operator(".SHL."), kProduct, "<<", Number(k), value - low);
      if (low == 0) return shifted;
      return Infix(shifted, Operator("+"), kSum, "+", sub(low), value);
    }
    case 4: {
      const long k = dice_.Between(1, 8);
      const long x = value << k | (random & ((1L << k) - 1));
      if (!Safe(x)) break;
      return Infix(sub(x), Operator(".SHR."), kProduct, ">>", Number(k), value);
    }
    case 5: {
      if (value > 0xFF) break;
      const bool high = dice_.Percent(50);
      const long x = high ? value << 8 | (random & 0xFF) : (random & 0xFF00) | value;
      if (!Safe(x)) break;
      return ByteOf(sub(x), high);
    }
    case 6: {
      if (!Safe(0xFFFF - value)) break;
      const Expr inner = sub(0xFFFF - value);
      return Prefix(Operator(dice_.Percent(70) ? ".NOT." : "\\"), inner,
                    "(65535-" + Theirs(inner) + ")", value);
    }
    case 7: {
      const long d = dice_.Between(2, 10);
      const long x = value * d + dice_.Between(0, d - 1);
      if (!Safe(x)) break;
      return Infix(sub(x), Operator("/"), kProduct, "/", Number(d), value);
    }
    case 8: {
      const long d = value + dice_.Between(1, 40);
      const long x = d * dice_.Between(0, 3) + value;
      if (!Safe(x) || d > 0x7FFF) break;  // the divisor is signed
      return Infix(sub(x), Operator(".MOD."), kProduct, "%", Number(d), value);
    }
    case 9: {
      const long mask = value | random;
      const long x = value | (Word() & ~mask);
      if (!Safe(x) || !Safe(mask)) break;
      return Infix(sub(x), Operator(dice_.Percent(50) ? ".AND." : "&"), kAnd, "&", sub(mask),
                   value);
    }
    case 10: {
      const long a = value & random;
      const long b = (value & ~a) | (value & Word());
      if (!Safe(a) || !Safe(b)) break;
      return Infix(sub(a), Operator(dice_.Percent(50) ? ".OR." : "^"), kOr, "|", sub(b), value);
    }
    case 11: {
      const Expr base = Number(dice_.Between(2, 6));
      const Expr power = Number(dice_.Between(2, 3));
      const long p =
          power.value == 2 ? base.value * base.value : base.value * base.value * base.value;
      if (p > value) break;
      std::string theirs = "(" + base.theirs;
      for (long i = 1; i < power.value; ++i) theirs += "*" + base.theirs;
      Expr e =
          Joined(base, power, base.ours + Operator("**") + power.ours, theirs + ")", p, kProduct);
      e.theirsBare = true;
      if (p == value) return e;
      return Infix(e, Operator("+"), kSum, "+", sub(value - p), value);
    }
    case 12: {
      const Expr term = Leaf(value, c);
      if (dice_.Percent(50))
        return Prefix(Operator("+"), term, term.theirs, value, term.theirsBare);
      Expr e = term;
      e.ours = Operator(".RES.") + term.ours;
      e.binding = kRes;
      e.lone = false;
      return e;
    }
    default:
      return WithCharacter(value, c);
  }
  return Leaf(value, c);
}

// A whole operand: as Build, but short. It may start and end with a
// bracket, as (1+2)*(3+4) does, but is never wholly in brackets.
Expr Writer::Top(long value, int depth, const Context& c) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const Expr e = Build(value, depth, c);
    if (e.ours.size() <= 40) {
      if (e.ours.front() == '(' && e.ours.back() == ')') Note("brackets at both ends");
      return e;
    }
  }
  return Number(value);
}

// A byte by name: a constant, DATA, a predefined name, a byte of a label.
Expr Writer::ByteName(const Context& c) {
  std::vector<Symbol> bytes = datas_;
  for (const Symbol& s : constants_) {
    if (s.value <= 0xFF) bytes.push_back(s);
  }
  const unsigned what = dice_.Below(c.labels ? 3 : 2);
  if (what == 0 && !bytes.empty()) return Of(dice_.Of(bytes));
  if (what == 2) return ByteOf(Of(dice_.Of(labels_), c), dice_.Percent(50));
  const Name& name = dice_.Of(kByteNames);
  return Named(name.ours, name.theirs, name.value);
}

// A code address in low..high: a label there, a number, an expression from
// a label or $, or $ and an expression with a character constant.
Expr Writer::Target(Kind kind, long low, long high, const Context& c) {
  std::vector<const Label*> near;
  for (const Label& label : labels_) {
    if (label.address >= low && label.address <= high) near.push_back(&label);
  }
  long target = dice_.Between(low, high);
  while (!Safe(target)) target = dice_.Between(low, high);
  switch (kind) {
    case Kind::kName:
      if (!near.empty()) return Of(*dice_.Of(near), c);
      [[fallthrough]];
    case Kind::kExpression:
      return Plus(near.empty() || dice_.Percent(40) ? Here(c) : Of(*dice_.Of(near), c), target, 1,
                  c);
    case Kind::kCharacter: {
      const Expr here = Here(c);
      if (target >= here.value) {
        return Infix(here, Operator("+"), kSum, "+", WithCharacter(target - here.value, c), target);
      }
      return Infix(here, Operator("-"), kSum, "-", WithCharacter(here.value - target, c), target);
    }
    case Kind::kNumber:
      break;
  }
  return Number(target);
}

// ---- Writing the lines -----------------------------------------------------------------------

std::string Writer::Comma() {
  if (dice_.Percent(80)) return ",";
  return dice_.Percent(50) ? ", " : " , ";
}

std::string Writer::LabelField(const Statement& s, bool alone) {
  if (s.label.empty()) {
    static constexpr std::string_view kIndents[] = {"\t", "\t", "        ", " ", "\t\t"};
    return std::string(dice_.Of(kIndents));
  }
  Note("label " + std::string(kLabelStyles[s.labelStyle]) + (alone ? " alone" : ""));
  switch (s.labelStyle) {
    case 0:
      return s.label + (alone ? "" : "\t");
    case 1:
      return s.label + ":" + (alone ? "" : "\t");
    case 2:
      return s.label + ":" + (alone ? "" : " ");
    default:
      return "  " + s.label + ":" + (alone ? "" : " ");
  }
}

Expr Writer::Operand(char placeholder, Kind kind, const Statement& s, const Context& c,
                     std::string& ahead) {
  Note(c.place + " " + std::string(kKindNames[static_cast<int>(kind)]));
  const Expr e = Chosen(placeholder, kind, s, c, ahead);
  if (e.delimiters) Note(c.place.substr(0, 4) == "CJNE" ? "CJNE delimiter" : c.slot + " delimiter");
  return e;
}

Expr Writer::Chosen(char placeholder, Kind kind, const Statement& s, const Context& c,
                    std::string& ahead) {
  switch (placeholder) {
    case '#':
      switch (kind) {
        case Kind::kNumber:
          if (dice_.Percent(15)) return Negated(Number(dice_.Between(1, 127)));
          return Number(dice_.Between(0, 0xFF));
        case Kind::kName:
          return ByteName(c);
        case Kind::kExpression:
          if (dice_.Percent(10)) return Negated(Top(dice_.Between(1, 127), 2, c));
          if (dice_.Percent(8)) {  // a negative byte: .NOT.5 is FFFAH, as31's -6
            const Expr inner = Top(dice_.Between(0, 126), 1, c);
            return Prefix(Operator(".NOT."), inner, "(-1-" + Theirs(inner) + ")", -1 - inner.value);
          }
          return Top(dice_.Between(0, 0xFF), static_cast<int>(dice_.Between(2, 3)), c);
        case Kind::kCharacter:
          if (dice_.Percent(15)) {
            return ByteOf(CharacterPair(AnyCharacter(), AnyCharacter()), dice_.Percent(50));
          }
          return WithCharacter(dice_.Between(0, 0xFF), c);
      }
      break;
    case 'd':
    case 'e':
      switch (kind) {
        case Kind::kNumber:
          return Number(dice_.Between(0, 0xFF));
        case Kind::kName: {
          Context byName = c;
          byName.labels = false;
          return ByteName(byName);
        }
        case Kind::kExpression:
          return Top(dice_.Between(0, 0xFF), 2, c);
        case Kind::kCharacter:
          return WithCharacter(dice_.Between(0, 0xFF), c);
      }
      break;
    case 'b': {
      if (kind == Kind::kNumber) return Number(dice_.Between(0, 0xFF));
      if (kind == Kind::kName) {
        const unsigned what = dice_.Below(3);
        if (what == 0 && !bits_.empty()) return Of(dice_.Of(bits_));
        if (what == 1) {
          const std::string_view name = dice_.Of(kBitNames);
          return Named(name, name, 0);
        }
        const std::string_view sfr = dice_.Of(kBitBytes);
        std::vector<Expr> bytes{Named(sfr, sfr, 0), Number(dice_.Between(0x20, 0x2F))};
        for (const Symbol& data : datas_) {
          if (data.value < 0x30) bytes.push_back(Of(data));
        }
        Expr e = dice_.Of(bytes);
        const std::string selector = "." + std::to_string(dice_.Between(0, 7));
        e.ours += selector;
        e.theirs += selector;
        Note("bit selector");
        return e;
      }
      // as31 takes no expression for a bit address, but its first pass
      // knows an .equ of earlier constants.
      Context earlier = c;
      earlier.labels = false;
      earlier.constants = s.constantsBefore;
      Expr e = kind == Kind::kCharacter ? WithCharacter(dice_.Between(0, 0xFF), earlier)
                                        : Top(dice_.Between(0, 0xFF), 2, earlier);
      if (e.binding == kTerm) return e;
      const std::string name = "XB" + std::to_string(++auxiliaries_);
      ahead += "\t.equ\t" + name + ", " + e.theirs + "\n";
      e.theirs = name;
      return e;
    }
    case 'r': {
      const long next = s.address + s.size;
      return Target(kind, next - 128, next + 127, c);
    }
    case 'p': {
      const long block = (s.address + 2) & 0xF800;
      if (kind != Kind::kCharacter) return Target(kind, block, block + 0x7FF, c);
      return Target(kind, std::max(block, s.address - 90L),
                    std::min(block + 0x7FF, s.address + 90L), c);
    }
    default:  // 'w'
      switch (kind) {
        case Kind::kNumber:
          return Number(Word());
        case Kind::kName: {
          std::vector<Symbol> words;
          for (const Symbol& k : constants_) {
            if (k.value > 0xFF) words.push_back(k);
          }
          if (!words.empty() && dice_.Percent(25)) return Of(dice_.Of(words));
          // A label further down and one further up in turn.
          std::vector<const Label*> side;
          for (const Label& label : labels_) {
            if ((label.statement > c.statement) == (s.turn % 2 == 0)) side.push_back(&label);
          }
          return Of(side.empty() ? dice_.Of(labels_) : *dice_.Of(side), c);
        }
        case Kind::kExpression: {
          const long value = dice_.Of(labels_).address + dice_.Between(-20, 20);
          return Top(Safe(value) ? value : 0x1234, 2, c);
        }
        case Kind::kCharacter:
          if (dice_.Percent(50)) return CharacterPair(AnyCharacter(), AnyCharacter());
          return WithCharacter(dice_.Between(0x100, 0x7FFF), c);
      }
  }
  return Number(0);
}

// `operands` with its placeholders replaced in order by `values`, each comma
// written by `comma`, which gets the text after it.
template <typename CommaWriter>
std::string Fill(std::string_view operands, const std::vector<std::string>& values,
                 CommaWriter comma) {
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (operands[i] == ',') {
      text += comma(operands.substr(i + 1));
    } else if (operands[i] == '{') {
      text += values[next++];
      i += 2;
    } else {
      text += operands[i];
    }
  }
  return text;
}

void Writer::WriteInstruction(Statement& s) {
  const std::string_view pattern = s.form->trevanik;
  Context c;
  c.constants = constants_.size();
  c.here = s.address;
  c.statement = static_cast<std::size_t>(&s - statements_.data());

  // The operands, in the order of the placeholders (the same in both forms).
  std::vector<std::string> ourValues;
  std::vector<std::string> theirValues;
  std::string ahead;  // as31 lines ahead of the instruction
  unsigned slot = 0;
  for (std::size_t at = pattern.find('{'); at != std::string_view::npos;
       at = pattern.find('{', at + 1)) {
    const char placeholder = pattern[at + 1];
    if (placeholder == 'n' || placeholder == 'i') {
      ourValues.push_back(std::to_string(dice_.Below(placeholder == 'n' ? 8 : 2)));
      theirValues.push_back(ourValues.back());
      continue;
    }
    c.slot = "{" + std::string(1, placeholder) + "}";
    c.place = std::string(pattern) + " " + c.slot;
    // Over the seeds, every operand of every form comes as every kind.
    const Kind kind = static_cast<Kind>((seed_ + s.turn + slot++) % std::size(kKindNames));
    const Expr e = Operand(placeholder, kind, s, c, ahead);
    ourValues.push_back(e.ours);
    theirValues.push_back(e.theirs);
  }

  std::string ourForm(pattern);
  if (dice_.Percent(15)) ourForm = Lower(ourForm);
  const std::size_t blank = ourForm.find(' ');
  std::string ours = LabelField(s, false) + ourForm.substr(0, blank);
  const std::string_view theirForm = s.form->as31;
  const std::size_t theirBlank = theirForm.find(' ');
  std::string theirs =
      (s.label.empty() ? "\t" : s.label + ":\t") + std::string(theirForm.substr(0, theirBlank));
  if (blank != std::string::npos) {
    ours += dice_.Percent(70) ? "\t" : " ";
    ours +=
        Fill(std::string_view(ourForm).substr(blank + 1), ourValues, [&](std::string_view after) {
          std::string comma = Comma();
          if (comma != "," && Lower(std::string(after.substr(0, 3))) == "@a+") {
            Note("blanks around the comma before @A+");
          }
          return comma;
        });
    theirs += "\t" + Fill(theirForm.substr(theirBlank + 1), theirValues,
                          [&](std::string_view) { return Comma(); });
  }
  if (!s.remark.empty()) {
    ours += "\t; " + s.remark;
    theirs += "\t; " + s.remark;
  }
  s.ours = ours;
  s.theirs = ahead + theirs;
}

// One DB (`bytes`) or DW item.
Expr Writer::DataItem(Item item, const std::string& text, bool bytes, const Context& c) {
  switch (item) {
    case Item::kNumber:
      if (!bytes) return Number(Word());
      return dice_.Percent(15) ? Negated(Number(dice_.Between(1, 127)))
                               : Number(dice_.Between(0, 0xFF));
    case Item::kName:
      if (bytes) return ByteName(c);
      return Of(dice_.Of(constants_));
    case Item::kLabel:
      return Of(dice_.Of(labels_), c);
    case Item::kExpression:
      return Top(bytes ? dice_.Between(0, 0xFF) : dice_.Of(labels_).address, 2, c);
    case Item::kCharacter: {
      if (bytes) return Character(AnyCharacter());
      // A quoted text alone keeps its text order: the first character first.
      const char first = AnyCharacter();
      const bool pair = dice_.Percent(60);
      const char second = pair ? AnyCharacter() : '\0';
      Expr e = pair ? CharacterPair(first, second) : Character(first);
      e.theirs = "(('" + TheirCharacter(first) + "'*256)" +
                 (pair ? "+'" + TheirCharacter(second) + "'" : "") + ")";
      return e;
    }
    case Item::kCharacterExpression:
      return WithCharacter(bytes ? dice_.Between(0, 0xFF) : dice_.Between(0x100, 0x7FFF), c);
    case Item::kText: {
      Expr e;
      e.ours = "'";
      e.theirs = "\"";
      for (char ch : text) {
        e.ours += OurCharacter(ch);
        e.theirs += TheirStringCharacter(ch);
      }
      e.ours += "'";
      e.theirs += "\"";
      return e;
    }
  }
  return Number(0x2A);
}

void Writer::WriteData(Statement& s) {
  const bool bytes = s.type == Statement::Type::kBytes;
  Context c;
  c.constants = constants_.size();
  c.here = s.address;
  c.statement = static_cast<std::size_t>(&s - statements_.data());
  c.place = c.slot = bytes ? "DB" : "DW";
  std::string ours = LabelField(s, false) + c.place + (dice_.Percent(70) ? "\t" : " ");
  std::string theirs = (s.label.empty() ? "\t" : s.label + ":\t") + (bytes ? ".byte\t" : ".word\t");
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    if (i > 0) {
      ours += Comma();
      theirs += ",";
    }
    const auto& [item, text] = s.items[i];
    Note(c.place + " " + std::string(kItemNames[static_cast<int>(item)]));
    Expr e = DataItem(item, text, bytes, c);
    if (ours.size() + e.ours.size() > 110 && item != Item::kText) {  // a line holds 130
      e = Number(bytes ? dice_.Between(0, 0xFF) : Word());
    }
    if (e.delimiters && !e.lone) Note(c.place + " delimiter");
    ours += e.ours;
    theirs += e.theirs;
  }
  if (!s.remark.empty()) {
    ours += "\t; " + s.remark;
    theirs += "\t; " + s.remark;
  }
  s.ours = ours;
  s.theirs = theirs;
}

Program Writer::Write() {
  Comment("program " + std::to_string(seed_) + " of as31_program_test, also in as31's syntax");
  Constants(static_cast<int>(dice_.Between(12, 18)));
  std::vector<unsigned> blocks;  // three blocks of 2 KB, not the one at 8000H
  while (blocks.size() < 3) {
    const unsigned block = dice_.Below(32);
    if (block != 16 && std::find(blocks.begin(), blocks.end(), block) == blocks.end()) {
      blocks.push_back(block);
    }
  }
  for (unsigned block : blocks) Section(block);
  Line("\tEND", "\t.end");

  Program program;
  int ourLine = 0;
  int theirLine = 0;
  for (Statement& s : statements_) {
    if (s.type == Statement::Type::kInstruction) {
      WriteInstruction(s);
    } else if (s.type != Statement::Type::kWritten) {
      WriteData(s);
    } else if (!s.label.empty()) {
      s.ours = LabelField(s, true);
      s.theirs = s.label + ":";
    }
    s.ourLine = ++ourLine;
    theirLine += static_cast<int>(std::count(s.theirs.begin(), s.theirs.end(), '\n')) + 1;
    s.theirLine = theirLine;
    program.ours += s.ours + "\r\n";
    program.theirs += s.theirs + "\n";
  }
  program.statements = std::move(statements_);
  program.features = std::move(features_);
  return program;
}

Program Generate(unsigned seed) { return Writer(seed).Write(); }

// ---- Checking ----------------------------------------------------------------------------------

std::string Describe(const Statement& s) {
  return "line " + std::to_string(s.ourLine) + " at " + Hex16(s.address) + ": " + s.ours +
         "\n  as31 line " + std::to_string(s.theirLine) + ": " + s.theirs;
}

// Fails with each line of `messages` and the statement whose line number
// follows `mark` in it ("PROG.H51:12: S ..." or "Warning, line 12, ...").
void FailWithMessages(const Program& program, const std::string& messages, std::string_view who,
                      std::string_view mark, bool theirLines) {
  std::istringstream lines(messages);
  int shown = 0;
  for (std::string line; std::getline(lines, line) && shown < 20; ++shown) {
    const std::size_t at = line.find(mark);
    const int number = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + mark.size());
    std::string where;
    for (const Statement& s : program.statements) {
      if ((theirLines ? s.theirLine : s.ourLine) == number) where = "\n" + Describe(s);
    }
    ADD_FAILURE() << who << ": " << line << where;
  }
}

std::string BytesOf(const testing::HexImage& image, const Statement& s) {
  std::string text;
  for (unsigned a = s.address; a < s.address + s.size; ++a) {
    const auto at = image.memory.find(a);
    char byte[4] = "--";
    if (at != image.memory.end()) std::snprintf(byte, sizeof byte, "%02X", at->second);
    text += (text.empty() ? "" : " ") + std::string(byte);
  }
  return text;
}

// Both assemblers take the program without a message (each is asked, so
// that a program as31 refuses shows even where this assembler fails too),
// and their images agree.
void ExpectSameImage(const Program& program) {
  const testing::AssemblyRun run = testing::AssembleBatch(program.ours, "PROG.00Z");
  EXPECT_EQ(run.status, kExitClean) << run.console;
  FailWithMessages(program, run.diagnostics, "this assembler", "H51:", false);
  const testing::As31Run peerRun = testing::RunAs31(program.theirs);
  EXPECT_EQ(peerRun.status, 0) << peerRun.messages;
  FailWithMessages(program, peerRun.messages, "as31", "line ", true);
  ASSERT_TRUE(run.hex.has_value()) << run.console;
  ASSERT_FALSE(peerRun.hex.empty());

  std::string error;
  const auto ours = testing::ParseIntelHex(*run.hex, &error);
  ASSERT_TRUE(ours.has_value()) << error;
  const auto peer = testing::ParseIntelHex(peerRun.hex, &error);
  ASSERT_TRUE(peer.has_value()) << error;
  std::set<std::uint32_t> differing;
  for (const auto* image : {&*ours, &*peer}) {
    const auto* other = image == &*ours ? &*peer : &*ours;
    for (const auto& [address, byte] : image->memory) {
      const auto at = other->memory.find(address);
      if (at == other->memory.end() || at->second != byte) differing.insert(address);
    }
  }
  std::set<const Statement*> shown;
  for (std::uint32_t address : differing) {
    const Statement* holder = nullptr;
    for (const Statement& s : program.statements) {
      if (s.address <= address && address < s.address + s.size) holder = &s;
    }
    if (holder == nullptr) {
      ADD_FAILURE() << "the images differ at " << Hex16(address) << ", outside every statement";
    } else if (shown.insert(holder).second && shown.size() <= 12) {
      ADD_FAILURE() << Describe(*holder) << "\n  this assembler gives " << BytesOf(*ours, *holder)
                    << ", as31 " << BytesOf(*peer, *holder);
    }
  }
  EXPECT_EQ(differing.size(), 0u) << "bytes differ";
}

TEST(As31ProgramTest, GeneratedProgramsGiveTheSameImage) {
  ASSERT_TRUE(testing::As31Installed())
      << "the as31 assembler (Debian package as31) is needed for this test";
  for (unsigned seed = 1; seed <= kPrograms; ++seed) {
    SCOPED_TRACE("the program of seed " + std::to_string(seed));
    ExpectSameImage(Generate(seed));
  }
}

// What the programs of all seeds must use between them.
std::vector<std::string> Wanted() {
  std::vector<std::string> wanted;
  for (const testing::As31Form& form : testing::kAs31Forms) {
    const std::string_view pattern = form.trevanik;
    for (std::size_t at = pattern.find('{'); at != std::string_view::npos;
         at = pattern.find('{', at + 1)) {
      if (pattern[at + 1] == 'n' || pattern[at + 1] == 'i') continue;
      for (std::string_view kind : kKindNames) {
        wanted.push_back(std::string(pattern) + " " + std::string(pattern.substr(at, 3)) + " " +
                         std::string(kind));
      }
    }
  }
  for (const Spelling& spelling : kNumberSpellings) {
    wanted.push_back("number " + std::string(spelling.name));
  }
  for (std::string_view op : {"+", "-", "*", "/", ".MOD.", ".SHL.", ".SHR.", ".AND.", "&", ".OR.",
                              "^", "**", ".NOT.", "\\", ".HIGH.", ".LOW.", ".RES.", "$"}) {
    wanted.push_back("operator " + std::string(op));
  }
  for (std::string_view item : kItemNames) {
    if (item != "label") wanted.push_back("DB " + std::string(item));
    if (item != "text") wanted.push_back("DW " + std::string(item));
  }
  for (std::string_view style : kLabelStyles) {
    wanted.push_back("label " + std::string(style));
    wanted.push_back("label " + std::string(style) + " alone");
  }
  for (std::string_view place :
       {"{r}", "{p}", "LJMP {w} {w}", "LCALL {w} {w}", "MOV DPTR,#{w} {w}", "DW"}) {
    wanted.push_back(std::string(place) + " forward");
    wanted.push_back(std::string(place) + " backward");
  }
  for (std::string_view other :
       {"EQU", "DATA", "BIT byte.n", "BIT number", "DS", "bit selector", "{#} delimiter",
        "{d} delimiter", "{b} delimiter", "{r} delimiter", "{p} delimiter", "{w} delimiter",
        "CJNE delimiter", "DB delimiter", "DW delimiter", "brackets at both ends",
        "blanks around the comma before @A+"}) {
    wanted.push_back(std::string(other));
  }
  return wanted;
}

// The seeds of the differential test above use everything between them.
TEST(As31ProgramTest, ProgramsUseEveryFormOperandKindSpellingAndItem) {
  std::set<std::string> used;
  for (unsigned seed = 1; seed <= kPrograms; ++seed) {
    const Program program = Generate(seed);
    used.insert(program.features.begin(), program.features.end());
  }
  for (const std::string& feature : Wanted()) EXPECT_EQ(used.count(feature), 1u) << feature;
}

}  // namespace
}  // namespace trevanik
