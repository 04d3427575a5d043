// host_tools.h - files, scratch directories and bounded shell commands for the example tests
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "os/memory_os.h"

namespace trevanik::testing {

// The shipped example programs.
inline std::filesystem::path ExamplesDirectory() {
  return std::filesystem::path(TREVANIK_SOURCE_DIR) / "examples";
}

// The whole file as bytes; nothing when it cannot be read.
inline std::optional<std::string> ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The examples' include files, inc/NAME, put on drive 0 of an in-memory host
// beside the example that includes them.
inline void AddExampleIncludes(MemoryOs& os) {
  for (const auto& entry : std::filesystem::directory_iterator(ExamplesDirectory() / "inc")) {
    const auto contents = ReadHostFile(entry.path());
    if (contents) os.AddFile(0, "inc/" + entry.path().filename().string(), *contents);
  }
}

inline bool WriteHostFile(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return static_cast<bool>(out);
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::random_device entropy;
    std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::ostringstream name;
      name << "trevanik-examples-" << std::hex << generator();
      const std::filesystem::path candidate = std::filesystem::temp_directory_path() / name.str();
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A path or word quoted for the shell.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

inline std::string ShellQuote(const std::filesystem::path& path) { return ShellQuote(path.string()); }

// Whether the shell finds `program` on the PATH.
inline bool ProgramInstalled(const std::string& program) {
  return std::system(("command -v " + ShellQuote(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// How a bounded command ended.
struct CommandResult {
  int waitStatus = -1;  // as std::system answers it: 0 for exit status 0
  std::string out;
  std::string err;
  bool Succeeded() const { return waitStatus == 0; }
};

// Runs `command` through the shell with standard input from `input`
// (a file, or /dev/null), standard output and standard error captured in
// files of `scratch`, and kills it when it runs longer than `seconds`.
inline CommandResult RunBounded(const std::string& command, const ScratchDirectory& scratch,
                                int seconds, const std::filesystem::path& input = "/dev/null") {
  const std::filesystem::path out = scratch / "command.out";
  const std::filesystem::path err = scratch / "command.err";
  const std::string line = "timeout -k 5 " + std::to_string(seconds) + " sh -c " + ShellQuote(command) +
                           " <" + ShellQuote(input) + " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
  CommandResult result;
  result.waitStatus = std::system(line.c_str());
  result.out = ReadHostFile(out).value_or("");
  result.err = ReadHostFile(err).value_or("");
  return result;
}

}  // namespace trevanik::testing
