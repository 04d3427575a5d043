// makefile_test.cpp - examples/Makefile: building, rebuilding, failing and cleaning
//
// Each case copies the example sources and the Makefile into a scratch
// directory and runs make there with TREVANIK set to the assembler just
// built, which make runs in its batch form.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "examples/host_tools.h"
#include "support/harness.h"

namespace trevanik::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSecondsAllowed = 300;  // a whole make run is killed after this

// The names of the shipped programs, NAME of NAME.H51.
std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ExamplesDirectory())) {
    if (entry.path().extension() == ".H51") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A copy of examples/ (sources, include files and Makefile) in a scratch
// directory.
class ExamplesCopy {
 public:
  ExamplesCopy() {
    if (!scratch_.Made()) return;
    directory_ = scratch_ / "examples";
    fs::create_directory(directory_);
    fs::copy_file(ExamplesDirectory() / "Makefile", directory_ / "Makefile");
    for (const std::string& name : ExampleNames()) {
      fs::copy_file(ExamplesDirectory() / (name + ".H51"), directory_ / (name + ".H51"));
    }
    fs::copy(ExamplesDirectory() / "inc", directory_ / "inc", fs::copy_options::recursive);
  }

  bool Made() const { return !directory_.empty(); }
  fs::path File(const std::string& name) const { return directory_ / name; }

  CommandResult Make(const std::string& arguments = "") const {
    return RunBounded("make -C " + ShellQuote(directory_) + " TREVANIK=" + ShellQuote(std::string(TREVANIK_BINARY)) +
                          " " + arguments,
                      scratch_, kSecondsAllowed);
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) names.insert(entry.path().filename().string());
    return names;
  }

  void SetTime(const std::string& name, std::chrono::minutes age) const {
    fs::last_write_time(File(name), fs::file_time_type::clock::now() - age);
  }

 private:
  ScratchDirectory scratch_;
  fs::path directory_;
};

class ExamplesMakefile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProgramInstalled("make")) << "make is missing";
    ASSERT_TRUE(ProgramInstalled("timeout")) << "timeout (coreutils) is missing";
    ASSERT_TRUE(fs::exists(TREVANIK_BINARY)) << TREVANIK_BINARY;
    names_ = ExampleNames();
    for (const char* shipped : {"CONFIG", "HELLO", "TABLE"}) {
      ASSERT_NE(std::find(names_.begin(), names_.end(), shipped), names_.end()) << shipped;
    }
    ASSERT_TRUE(copy_.Made()) << "cannot make a scratch directory";
  }

  std::vector<std::string> names_;
  ExamplesCopy copy_;
};

TEST_F(ExamplesMakefile, BuildsEveryExampleFromACleanTree) {
  const CommandResult built = copy_.Make();
  ASSERT_TRUE(built.Succeeded()) << built.out << built.err;
  for (const std::string& name : names_) {
    SCOPED_TRACE(name);
    const auto hex = ReadHostFile(copy_.File(name + ".HEX"));
    ASSERT_TRUE(hex.has_value());
    EXPECT_TRUE(fs::exists(copy_.File(name + ".PRN")));
    // The same object file as an in-process run of the same text.
    const auto source = ReadHostFile(ExamplesDirectory() / (name + ".H51"));
    ASSERT_TRUE(source.has_value());
    const AssemblyRun reference = Assemble(*source, "", AddExampleIncludes);
    EXPECT_EQ(reference.status, 0);
    EXPECT_EQ(hex, reference.hex);
  }
  EXPECT_TRUE(copy_.Make("-q").Succeeded()) << "make -q finds work left after a build";
}

TEST_F(ExamplesMakefile, RebuildsOnlyTheProgramWhoseSourceChanged) {
  ASSERT_TRUE(copy_.Make().Succeeded());
  for (const std::string& name : names_) {
    copy_.SetTime(name + ".H51", std::chrono::minutes(120));
    copy_.SetTime(name + ".HEX", std::chrono::minutes(60));
  }
  for (const auto& entry : fs::directory_iterator(copy_.File("inc"))) {
    copy_.SetTime("inc/" + entry.path().filename().string(), std::chrono::minutes(120));
  }
  ASSERT_TRUE(copy_.Make("-q").Succeeded());

  copy_.SetTime("HELLO.H51", std::chrono::minutes(30));
  EXPECT_FALSE(copy_.Make("-q").Succeeded()) << "HELLO.HEX counts as up to date";
  const CommandResult rebuilt = copy_.Make();
  ASSERT_TRUE(rebuilt.Succeeded()) << rebuilt.out << rebuilt.err;
  const std::string command = std::string(TREVANIK_BINARY) + " ";
  EXPECT_NE(rebuilt.out.find(command + "HELLO"), std::string::npos) << rebuilt.out;
  for (const std::string& name : names_) {
    if (name != "HELLO") {
      EXPECT_EQ(rebuilt.out.find(command + name), std::string::npos) << rebuilt.out;
    }
  }
  EXPECT_TRUE(copy_.Make("-q").Succeeded());

  // A changed include file rebuilds the program that includes it.
  copy_.SetTime("inc/serial.inc", std::chrono::minutes(10));
  const CommandResult included = copy_.Make();
  ASSERT_TRUE(included.Succeeded()) << included.out << included.err;
  EXPECT_NE(included.out.find(command + "GREET"), std::string::npos) << included.out;
  EXPECT_EQ(included.out.find(command + "HELLO"), std::string::npos) << included.out;
}

TEST_F(ExamplesMakefile, CleanRemovesTheHexFilesAndListings) {
  ASSERT_TRUE(copy_.Make().Succeeded());
  const CommandResult cleaned = copy_.Make("clean");
  ASSERT_TRUE(cleaned.Succeeded()) << cleaned.out << cleaned.err;
  std::set<std::string> expected = {"Makefile", "inc"};
  for (const std::string& name : names_) expected.insert(name + ".H51");
  EXPECT_EQ(copy_.Files(), expected);
}

// A broken source: what is changed, and what the run must report.
struct BrokenSource {
  const char* what;
  const char* name;     // the program broken
  const char* anchor;   // the line the change is made at
  const char* insert;   // a line put in front of the anchor line, or ""
  bool removeAnchor;    // the anchor line is taken out
  const char* report;   // expected in the output; "LINE" is the anchor's line number
  bool onStandardError;
};

constexpr BrokenSource kBrokenSources[] = {
    {"a faulty line (status 1)", "TABLE", "HALT:   SJMP    $\r\n", "        MOV     A,#NOWHERE\r\n", false,
     "TABLE.H51:LINE:20: error: U Undefined symbol referenced: NOWHERE\n", true},
    {"no END (status 2)", "HELLO", "        END     START\r\n", "", true,
     "No END operator found - Assembly aborted", false},
};

TEST(ExamplesMakefileFailure, BrokenSourceFailsTheBuildAndLeavesNoHexFile) {
  ASSERT_TRUE(ProgramInstalled("make")) << "make is missing";
  for (const BrokenSource& broken : kBrokenSources) {
    SCOPED_TRACE(broken.what);
    const ExamplesCopy copy;
    ASSERT_TRUE(copy.Made());
    const std::string name = broken.name;
    const fs::path sourceFile = copy.File(name + ".H51");
    std::string source = ReadHostFile(sourceFile).value_or("");
    const std::size_t at = source.find(broken.anchor);
    ASSERT_NE(at, std::string::npos) << broken.anchor;
    if (broken.removeAnchor) source.erase(at, std::string_view(broken.anchor).size());
    source.insert(at, broken.insert);
    ASSERT_TRUE(WriteHostFile(sourceFile, source));
    // The inserted line takes the anchor's place.
    const auto line = 1 + std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    std::string report = broken.report;
    if (const std::size_t mark = report.find("LINE"); mark != std::string::npos) {
      report.replace(mark, 4, std::to_string(line));
    }

    // -k: the other programs are still built.
    const CommandResult built = copy.Make("-k");
    EXPECT_FALSE(built.Succeeded()) << built.out << built.err;
    EXPECT_NE((broken.onStandardError ? built.err : built.out).find(report), std::string::npos)
        << "expected: " << report << "\nstdout:\n" << built.out << "\nstderr:\n" << built.err;
    EXPECT_FALSE(fs::exists(copy.File(name + ".HEX"))) << "a HEX file of a failed run is left";
    for (const std::string& other : ExampleNames()) {
      if (other != name) {
        EXPECT_TRUE(fs::exists(copy.File(other + ".HEX"))) << other;
      }
    }
    EXPECT_FALSE(copy.Make("-q").Succeeded()) << "the failed program counts as up to date";
    EXPECT_FALSE(copy.Make().Succeeded()) << "a second run passes";
  }
}

}  // namespace
}  // namespace trevanik::testing
