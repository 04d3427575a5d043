// real_binary_test.cpp - the real program on real files: special files, links, closed descriptors, signals, memory
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/case_name.h"

namespace {

namespace fs = std::filesystem;

constexpr char kBinary[] = TREVANIK_BINARY;

class RealBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trevanik-robust-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Write(const std::string& name, const std::string& contents) {
    std::ofstream(dir_ / name, std::ios::binary) << contents;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) { return fs::exists(dir_ / name); }

  // A source long enough that a signal reliably finds pass 2 still running.
  void WriteLongSource() {
    std::string source;
    constexpr int kLines = 1000000;
    source.reserve(kLines * 6 + 8);
    for (int i = 0; i < kLines; ++i) source += "\tNOP\r\n";
    Write("PROG.H51", source + "\tEND\r\n");
  }

  // Waits until `done` holds, a minute at most.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  bool Shows(const std::string& text) { return Read("OUT.TXT").find(text) != std::string::npos; }

  // Starts the program in the directory with `arguments`, standard output
  // and error into OUT.TXT; `inChild` runs in the child before the program.
  pid_t Start(const std::vector<std::string>& arguments, const std::function<void()>& inChild = {}) {
    const std::string out = (dir_ / "OUT.TXT").string();
    const pid_t child = fork();
    if (child != 0) return child;
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    if (inChild) inChild();
    std::vector<char*> argv{const_cast<char*>(kBinary)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(kBinary, argv.data());
    _exit(127);
  }
  // The exit status of the child, or -1 when it did not exit (killed after a minute).
  static int Finish(pid_t child) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; })) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs `command` in a shell in the directory; answers the exit status and
  // leaves standard output and error in OUT.TXT.
  int Shell(const std::string& command) {
    const std::string line = "cd '" + dir_.string() + "' && " + command + " >OUT.TXT 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The hidden files in the directory: made files a run left behind.
  std::vector<std::string> HiddenFiles() {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.front() == '.') hidden.push_back(name);
    }
    return hidden;
  }

  fs::path dir_;
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST_F(RealBinaryTest, SourceThatIsADirectoryIsNoSourceFile) {
  fs::create_directory(dir_ / "PROG.H51");
  EXPECT_EQ(Shell(Quoted(kBinary) + " PROG"), 2);
  EXPECT_NE(Read("OUT.TXT").find("NO SOURCE FILE OF THAT NAME"), std::string::npos) << Read("OUT.TXT");
  EXPECT_EQ(Shell("printf 'PROG\\r' | " + Quoted(kBinary)), 2);
  EXPECT_NE(Read("OUT.TXT").find("NO SOURCE FILE OF THAT NAME"), std::string::npos) << Read("OUT.TXT");
  EXPECT_FALSE(Exists("PROG.HEX"));
  EXPECT_FALSE(Exists("PROG.PRN"));
  EXPECT_TRUE(fs::is_directory(dir_ / "PROG.H51"));
}

TEST_F(RealBinaryTest, OutputThatIsADirectoryCannotBeWritten) {
  Write("PROG.H51", "\tNOP\r\n\tEND\r\n");
  fs::create_directory(dir_ / "PROG.HEX");
  EXPECT_EQ(Shell(Quoted(kBinary) + " PROG"), 2);
  EXPECT_NE(Read("OUT.TXT").find("CANNOT WRITE PROG.HEX - Assembly aborted"), std::string::npos) << Read("OUT.TXT");
  EXPECT_TRUE(fs::is_directory(dir_ / "PROG.HEX"));
  EXPECT_FALSE(Exists("PROG.PRN"));
}

// SIGTERM and SIGINT in the middle of pass 2 of batch use: the HEX file of
// the pass is deleted, the message shown, status 2; the source untouched.
class SignalDuringPass : public RealBinaryTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringPass, DeletesTheHexFileAndEndsWithStatusTwo) {
  WriteLongSource();
  const std::string source = Read("PROG.H51");
  const pid_t child = Start({"PROG.00Z"});
  const bool started = WaitFor([&] { return Shows("PASS # 2 - PRODUCING [HEX] FILE"); });
  kill(child, GetParam());
  const int status = Finish(child);
  ASSERT_TRUE(started);
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(Exists("PROG.HEX"));
  EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
  EXPECT_TRUE(Shows("ASSEMBLY TERMINATED BY USER")) << Read("OUT.TXT");
  EXPECT_EQ(Read("PROG.H51"), source);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringPass, ::testing::Values(SIGTERM, SIGINT), trevanik::testing::NameBySignal{});

// A signal in pass 3 leaves the old listing as it was (a signal acts
// between lines, never in the middle of a listed one) and the HEX file
// that pass 2 finished, whole.
TEST_F(RealBinaryTest, ASignalInPassThreeKeepsTheOldListing) {
  WriteLongSource();
  Write("PROG.PRN", "the listing of an earlier run\r\n");
  const pid_t child = Start({"PROG"});
  const bool started = WaitFor([&] { return Shows("PASS # 3 - PRODUCING [PRN] FILE"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(child, SIGTERM);
  const int status = Finish(child);
  ASSERT_TRUE(started);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(Shows("ASSEMBLY TERMINATED BY USER")) << Read("OUT.TXT").substr(0, 300);
  EXPECT_EQ(Read("PROG.PRN"), "the listing of an earlier run\r\n");
  const std::string hex = Read("PROG.HEX");
  EXPECT_NE(hex.find(":00000001FF\r\n\x1A"), std::string::npos);
  EXPECT_EQ(hex.size() % 128, 0u);
  EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
}

// Pass 1 looks at no key, but a signal ends it too, also in the middle of
// one line that never ends (2 GB of NUL bytes, read as one line).
TEST_F(RealBinaryTest, ASignalEndsPassOneWithinALine) {
  {
    std::ofstream(dir_ / "PROG.H51", std::ios::binary);
  }
  fs::resize_file(dir_ / "PROG.H51", std::uintmax_t{2} << 30);  // sparse: no disk taken
  const pid_t child = Start({"PROG"});
  const bool started = WaitFor([&] { return Shows("PASS # 1 - PRODUCING SYMBOL TABLE"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(child, SIGTERM);
  const int status = Finish(child);
  ASSERT_TRUE(started);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(Shows("ASSEMBLY TERMINATED BY USER")) << Read("OUT.TXT");
  EXPECT_FALSE(Shows("No END")) << Read("OUT.TXT");
}

// Where an output goes there must be a plain file or nothing: a
// directory or a FIFO (which would make an open wait for a reader) there is
// "cannot write", and stays as it was.
TEST_F(RealBinaryTest, AnOutputThatIsASpecialFileCannotBeWritten) {
  struct Case {
    const char* file;
    const char* typed;
    bool fifo;
    const char* message;
  } const cases[] = {
      {"PROG.HEX", "PROG", false, "trevanik: error: cannot write PROG.HEX"},
      {"PROG.HEX", "PROG", true, "trevanik: error: cannot write PROG.HEX"},
      {"PROG.PRN", "PROG", true, "trevanik: error: cannot write PROG.PRN"},
      {"PRINTER.TXT", "PROG.00Y", true, "trevanik: error: cannot write PRINTER.TXT"},
  };
  Write("PROG.H51", "\tNOP\r\n\tEND\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.fifo ? " FIFO" : " directory"));
    const fs::path place = dir_ / c.file;
    ASSERT_EQ(c.fifo ? mkfifo(place.c_str(), 0644) : mkdir(place.c_str(), 0755), 0);
    EXPECT_EQ(Finish(Start({c.typed})), 2);
    EXPECT_TRUE(Shows(c.message)) << Read("OUT.TXT");
    EXPECT_EQ(fs::status(place).type(), c.fifo ? fs::file_type::fifo : fs::file_type::directory);
    EXPECT_FALSE(Exists("PROG.HEX") && fs::is_regular_file(dir_ / "PROG.HEX"));
    EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
    fs::remove(place);
  }
}

// An output takes its name's place by a rename: another name of the old
// file (a hard link) keeps the file as it was. An include that is the
// listing under another name is F, and stays as it was.
TEST_F(RealBinaryTest, AnOutputNeverWritesThroughAHardLink) {
  const std::string source = "$INCLUDE(PART.INC)\r\n\tNOP\r\n\tEND\r\n";
  Write("PROG.H51", source);
  Write("PART.INC", "\tMOV A,#1\r\n");
  fs::create_hard_link(dir_ / "PROG.H51", dir_ / "PROG.HEX");
  fs::create_hard_link(dir_ / "PART.INC", dir_ / "PROG.PRN");
  EXPECT_EQ(Finish(Start({"PROG"})), 1);
  EXPECT_EQ(Read("PROG.H51"), source);
  EXPECT_EQ(Read("PART.INC"), "\tMOV A,#1\r\n");
  EXPECT_EQ(Read("PROG.HEX").substr(0, 13), ":0100000000FF");
  EXPECT_TRUE(Shows("PROG.H51:1:10: error: F Include file not found or nested too deep: PART.INC is an output of this run"))
      << Read("OUT.TXT");
  EXPECT_EQ(fs::hard_link_count(dir_ / "PROG.H51"), 1u);

  // The printer's file, which is appended to, is refused when it has
  // another name.
  fs::create_hard_link(dir_ / "PART.INC", dir_ / "PRINTER.TXT");
  EXPECT_EQ(Finish(Start({"PROG.00Y"})), 2);
  EXPECT_TRUE(Shows("trevanik: error: cannot write PRINTER.TXT")) << Read("OUT.TXT");
  EXPECT_EQ(Read("PART.INC"), "\tMOV A,#1\r\n");
}

// An include that names the run's own listing or printer file is F: it
// would read what the run writes.
TEST_F(RealBinaryTest, AnIncludeOfAnOutputOfTheRunIsF) {
  for (const char* typed : {"PROG", "PROG.00Y"}) {
    SCOPED_TRACE(typed);
    const std::string output = std::string(typed) == "PROG" ? "prog.prn" : "printer.txt";
    Write("PROG.H51", "$INCLUDE(" + output + ")\r\n\tEND\r\n");
    Write(output == "prog.prn" ? "PROG.PRN" : "PRINTER.TXT", "an old listing\r\n");
    EXPECT_EQ(Finish(Start({typed})), 1);
    EXPECT_TRUE(Shows("PROG.H51:1:10: error: F Include file not found or nested too deep: " + output +
                      " is an output of this run"))
        << Read("OUT.TXT");
  }
}

// With standard output and error closed, nothing the program opens takes
// their place: the diagnostics do not go into the listing.
TEST_F(RealBinaryTest, ClosedStandardDescriptorsAreNotTheListing) {
  Write("PROG.H51", "\tMOV A,#NOWHERE\r\n\tEND\r\n");
  ASSERT_EQ(Shell(Quoted(kBinary) + " PROG.H51"), 1);
  const std::string listing = Read("PROG.PRN");
  ASSERT_NE(listing.find("Undefined symbol"), std::string::npos);
  const std::string line = "cd '" + dir_.string() + "' && " + Quoted(kBinary) + " PROG.H51 <&- >&- 2>&-";
  const int status = std::system(line.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(Read("PROG.PRN"), listing);
}

// A read that fails is no end of the file: /proc/self/mem gives EIO.
TEST_F(RealBinaryTest, AnIncludeThatCannotBeReadEndsTheRun) {
  Write("PROG.H51", "\tNOP\r\n$INCLUDE(/proc/self/mem)\r\n\tEND\r\n");
  EXPECT_EQ(Finish(Start({"PROG"})), 2);
  EXPECT_TRUE(Shows("CANNOT READ /proc/self/mem - Assembly aborted")) << Read("OUT.TXT");
  EXPECT_TRUE(Shows("trevanik: error: cannot read /proc/self/mem: Input/output error\n")) << Read("OUT.TXT");
  EXPECT_FALSE(Exists("PROG.HEX"));
  EXPECT_FALSE(Exists("PROG.PRN"));
  EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
}

// A newline in an argument is no Enter: the name is bad.
TEST_F(RealBinaryTest, AnArgumentWithAControlCharacterIsABadName) {
  Write("P.H51", "\tEND\r\n");
  EXPECT_EQ(Finish(Start({"P\nQ.h51"})), 2);
  EXPECT_EQ(Read("OUT.TXT"), "trevanik: error: bad file name P\\nQ.h51: a control character in the name\n");
  EXPECT_FALSE(Exists("P.HEX"));
}

// An include's exact name is tried before the directory is read: in a
// directory that may be searched but not listed it still opens.
TEST_F(RealBinaryTest, AnIncludeOpensByItsExactNameInADirectoryThatCannotBeListed) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: any directory can be listed";
  fs::create_directory(dir_ / "inc");
  Write("inc/regs.inc", "X\tEQU\t1\r\n");
  Write("PROG.H51", "$INCLUDE(inc/regs.inc)\r\n\tMOV A,#X\r\n\tEND\r\n");
  fs::permissions(dir_ / "inc", fs::perms::owner_write | fs::perms::owner_exec);
  const int status = Finish(Start({"PROG"}));
  fs::permissions(dir_ / "inc", fs::perms::owner_all);
  EXPECT_EQ(status, 0) << Read("OUT.TXT");
}

// Of two runs of one source at the same time, each that ends leaves a
// whole HEX file: the old one or a new one, never a part.
TEST_F(RealBinaryTest, OverlappingRunsEachLeaveAWholeHexFile) {
  std::string source;
  for (int i = 0; i < 60000; ++i) source += "\tNOP\r\n";
  Write("PROG.H51", source + "\tEND\r\n");
  ASSERT_EQ(Finish(Start({"PROG.00Z"})), 0);
  const std::string hex = Read("PROG.HEX");
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const pid_t first = Start({"PROG.00Z"});
    const pid_t second = Start({"PROG.00Z"});
    EXPECT_EQ(Finish(first), 0);
    EXPECT_EQ(Read("PROG.HEX"), hex);
    EXPECT_EQ(Finish(second), 0);
    EXPECT_EQ(Read("PROG.HEX"), hex);
  }
  EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Memory that runs out ends the run with a message, not a crash, and
// leaves no output: 400,000 names of 100 characters under a 48 MiB limit.
TEST_F(RealBinaryTest, RunningOutOfMemoryEndsTheRun) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  std::string source;
  const std::string stem(91, 'N');
  for (int i = 0; i < 400000; ++i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08d", i);
    source += "L" + stem + digits + "\tEQU\t1\r\n";
  }
  Write("PROG.H51", source + "\tEND\r\n");
  Write("PROG.HEX", "old");
  const pid_t child = Start({"PROG"}, [] {
    const rlimit limit{48u << 20, 48u << 20};
    setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(Finish(child), 2);
  EXPECT_TRUE(Shows("OUT OF MEMORY - Assembly aborted")) << Read("OUT.TXT").substr(0, 500);
  EXPECT_TRUE(Shows("trevanik: error: out of memory\n")) << Read("OUT.TXT").substr(0, 500);
  EXPECT_EQ(Read("PROG.HEX"), "old");
  EXPECT_FALSE(Exists("PROG.PRN"));
  EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
}

// Interactive use on a pseudo-terminal: SIGTERM in the middle of pass 2
// ends the run as Control-C does and leaves the terminal as it found it.
TEST_F(RealBinaryTest, SigtermOnTerminalRestoresTheTerminal) {
  WriteLongSource();
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slaveName = ptsname(master);
  const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    execl(kBinary, kBinary, static_cast<char*>(nullptr));
    _exit(127);
  }

  std::string shown;
  auto drain = [&](int milliseconds) {
    pollfd p{master, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, milliseconds) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
  };
  for (int i = 0; i < 200 && shown.find("FILENAME >> ") == std::string::npos; ++i) drain(50);
  ASSERT_NE(shown.find("FILENAME >> "), std::string::npos) << shown;
  ASSERT_EQ(write(master, "PROG.00Z\r", 9), 9);
  const bool started = WaitFor([&] {
    drain(0);
    return shown.find("PASS # 2 - PRODUCING [HEX] FILE") != std::string::npos;
  });
  kill(child, SIGTERM);
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    drain(0);
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (i == 5999) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
  }
  drain(100);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  close(slave);
  close(master);

  ASSERT_TRUE(started);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_FALSE(Exists("PROG.HEX"));
  EXPECT_NE(shown.find("ASSEMBLY TERMINATED BY USER"), std::string::npos) << shown;
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(std::vector<cc_t>(after.c_cc, after.c_cc + NCCS), std::vector<cc_t>(before.c_cc, before.c_cc + NCCS));
}

}  // namespace
