// as31.cpp - running Debian's as31 assembler, the peer of the differential tests
#include "support/as31.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace trevanik::testing {

namespace {

namespace fs = std::filesystem;

// A file that is not there reads as an empty string, which is how RunAs31 reports a HEX file or
// listing that as31 did not write.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A directory nobody else uses: a name of our own, made here and now.
fs::path NewDirectory() {
  static std::atomic<unsigned> runs{0};
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  for (;;) {
    const fs::path dir =
        base / ("trevanik-as31-" + std::to_string(random()) + "-" + std::to_string(runs++));
    // False means the name is already taken, so the loop tries another; other failures throw.
    if (fs::create_directory(dir)) return dir;
  }
}

// `text` in single quotes for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and opens
  // them again: a'b becomes 'a'\''b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

bool As31Installed() { return std::system("command -v as31 > /dev/null 2>&1") == 0; }

As31Run RunAs31(std::string_view source, bool listing) {
  const fs::path dir = NewDirectory();
  // The unnamed stream is destroyed at the end of this statement, so the source is flushed and
  // closed before as31 reads it.
  std::ofstream(dir / "prog.asm", std::ios::binary) << source;
  const std::string command = "cd " + Quoted(dir.string()) + " && as31 " + (listing ? "-l " : "") +
                              "prog.asm < /dev/null > as31.log 2>&1";
  As31Run run;
  run.status = std::system(command.c_str());
  std::istringstream log(ReadFile(dir / "as31.log"));
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("Begin Pass #", 0) != 0) run.messages += line + "\n";
  }
  for (char c : ReadFile(dir / "prog.hex")) {
    // A line feed already preceded by CR gets no second one.
    if (c == '\n' && (run.hex.empty() || run.hex.back() != '\r')) run.hex += '\r';
    run.hex += c;
  }
  if (listing) run.listing = ReadFile(dir / "prog.lst");
  // With an error code, a failed removal does not throw and the result is kept.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return run;
}

}  // namespace trevanik::testing
