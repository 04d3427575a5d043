// real_binary_test.cpp - the real program on real files: a source that is a directory, signals in the middle of a pass
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

  // Waits until NAME exists in the directory, a minute at most.
  bool WaitForFile(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!Exists(name)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Runs `command` in a shell in the directory; answers the exit status and
  // leaves standard output and error in OUT.TXT.
  int Shell(const std::string& command) {
    const std::string line = "cd '" + dir_.string() + "' && " + command + " >OUT.TXT 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  const std::string out = (dir_ / "OUT.TXT").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    execl(kBinary, kBinary, "-C", dir_.c_str(), "PROG.00Z", static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool started = WaitForFile("PROG.HEX");  // pass 2 creates it
  kill(child, GetParam());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(started);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_FALSE(Exists("PROG.HEX"));
  const std::string shown = Read("OUT.TXT");
  EXPECT_NE(shown.find("PASS # 2 - PRODUCING [HEX] FILE"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ASSEMBLY TERMINATED BY USER"), std::string::npos) << shown;
  EXPECT_EQ(Read("PROG.H51"), source);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringPass, ::testing::Values(SIGTERM, SIGINT), trevanik::testing::NameBySignal{});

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
  const bool started = WaitForFile("PROG.HEX");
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
