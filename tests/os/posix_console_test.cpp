// posix_console_test.cpp - the POSIX host's keyboard, console, diagnostics, signals and terminal
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "os/posix_os.h"
#include "os/scratch_directory.h"
#include "support/case_name.h"

namespace trevanik {
namespace {

// Drives PosixOs over real descriptors: pipes or a pseudo-terminal serve as the keyboard, a file
// or pipe as the console, and the signals are really sent. Redirect and Capture replace a standard
// descriptor for a scope and put the old one back, so the order of declarations counts: a host
// declared after them is destroyed first, while its output is still redirected. Inner blocks end
// the host early where a test checks what its destructor leaves behind. KeyWaiting looks at the
// keyboard only on some of its calls, so tests that need a fresh look use KeySeenWithinManyPolls.
constexpr int kManyPolls = 1000;  // more KeyWaiting calls than lie between two real polls

// Owns both ends but lets a test close either one early: a closed write end gives the reader the
// end of input, a closed read end makes writes fail. -1 marks an end as closed, so that the
// destructor does not close a number that may by then belong to another descriptor.
struct Pipe {
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  // The :: is needed because the member write hides the function. The texts are short enough for
  // the pipe's buffer, so Put returns before anyone reads.
  void Put(std::string_view text) const { EXPECT_EQ(::write(write, text.data(), text.size()), ssize_t(text.size())); }
  int read;
  int write;
};

// Puts `replacement` in place of standard input, output or error for a scope.
class Redirect {
 public:
  // The original is duplicated before dup2 replaces it. The flush sends text still held by stdio
  // to the old target, where it belongs.
  Redirect(int target, int replacement) : target_(target), saved_(dup(target)) {
    std::fflush(nullptr);
    dup2(replacement, target_);
  }
  // Flushes first, so that text written during the scope still goes to the replacement.
  ~Redirect() {
    std::fflush(nullptr);
    dup2(saved_, target_);
    close(saved_);
  }

 private:
  int target_;
  int saved_;
};

// Standard output or error captured in a file of the scratch directory.
class Capture {
 public:
  explicit Capture(int target)
      : fd_(open("captured.txt", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)), redirect_(target, fd_) {}
  // Runs before redirect_ is destroyed; until then the target descriptor keeps the file open on
  // its own.
  ~Capture() { close(fd_); }
  // Reads the file by name from its start, so it works while the capture still runs, and then
  // shows just what has been flushed so far.
  std::string Text() const { return testing::ReadFile("captured.txt").value_or("(none)"); }

 private:
  // Has to stay declared before redirect_, whose initializer uses it.
  int fd_;
  Redirect redirect_;
};

// Calls KeyWaiting until it answers true, at most kManyPolls times.
bool KeySeenWithinManyPolls(PosixOs& os) {
  for (int i = 0; i < kManyPolls; ++i) {
    if (os.KeyWaiting()) return true;
  }
  return false;
}

class PosixKeyboard : public testing::ScratchDirectoryTest {};

TEST_F(PosixKeyboard, ConsoleInEchoEchoesEachKeyAndGivesCrForLfAndAtTheEnd) {
  Pipe input;
  // LF and CR each give 13, so the keys are a, b, 13, 13, c, and from the end of the input on 13
  // again and again.
  input.Put("ab\n\rc");
  input.CloseWrite();
  Capture console(STDOUT_FILENO);
  {
    Redirect keyboard(STDIN_FILENO, input.read);
    PosixOs os(PosixOs::Mode::kInteractive);
    for (const int expected : {int{'a'}, int{'b'}, 13, 13, int{'c'}, 13, 13}) EXPECT_EQ(os.ConsoleInEcho(), expected);
    EXPECT_FALSE(KeySeenWithinManyPolls(os));  // so that a Control-S pause ends
    EXPECT_EQ(os.KeyRaw(), kCarriageReturn);
  }
  // Two CRs follow the c, from the two ConsoleInEcho calls at the end of input; the CR from KeyRaw
  // is not echoed.
  EXPECT_EQ(console.Text(), "ab\r\rc\r\r");
}

TEST_F(PosixKeyboard, KeyWaitingFindsATypedKeyAndLeavesItForKeyRaw) {
  Pipe input;
  input.Put("x\n");
  Redirect keyboard(STDIN_FILENO, input.read);
  PosixOs os(PosixOs::Mode::kInteractive);
  EXPECT_TRUE(KeySeenWithinManyPolls(os));
  // One call is enough here: a key once found stays noted until KeyRaw takes it.
  EXPECT_TRUE(os.KeyWaiting());
  EXPECT_EQ(os.KeyRaw(), 'x');
  EXPECT_TRUE(KeySeenWithinManyPolls(os));
  EXPECT_EQ(os.KeyRaw(), kCarriageReturn);  // the LF
  EXPECT_FALSE(KeySeenWithinManyPolls(os));  // nothing typed, input still open
  input.CloseWrite();
  // The end of the input is no waiting key either, although KeyRaw answers it with a CR.
  EXPECT_FALSE(KeySeenWithinManyPolls(os));
  EXPECT_EQ(os.KeyRaw(), kCarriageReturn);
}

TEST_F(PosixKeyboard, PollingKeyWaitingBringsTheConsoleUpToDate) {
  Pipe input;
  Capture console(STDOUT_FILENO);
  Redirect keyboard(STDIN_FILENO, input.read);
  PosixOs os(PosixOs::Mode::kInteractive);
  os.ConsoleText("listing line\r\n");
  EXPECT_FALSE(KeySeenWithinManyPolls(os));
  // The host still lives and FlushConsole was not called, so it was the polling that wrote the
  // line.
  EXPECT_EQ(console.Text(), "listing line\r\n");
}

TEST_F(PosixKeyboard, BatchModeNeverReadsStandardInput) {
  Pipe input;
  input.Put("x");
  {
    Capture console(STDOUT_FILENO);
    Redirect keyboard(STDIN_FILENO, input.read);
    PosixOs os(PosixOs::Mode::kBatch);
    EXPECT_FALSE(KeySeenWithinManyPolls(os));
    EXPECT_EQ(os.KeyRaw(), kCarriageReturn);
    EXPECT_EQ(os.ConsoleInEcho(), kCarriageReturn);
  }
  char c = 0;
  // The x must still be in the pipe, which shows that the host took nothing from it.
  EXPECT_EQ(read(input.read, &c, 1), 1);
  EXPECT_EQ(c, 'x');
}

class PosixConsole : public testing::ScratchDirectoryTest {};

TEST_F(PosixConsole, OutputArrivesWholeAndInOrder) {
  std::string expected;
  Capture console(STDOUT_FILENO);
  {
    PosixOs os(PosixOs::Mode::kBatch);
    // 30000 rounds of 11 characters make 330000; the changing letter lets a lost, doubled or
    // misplaced block show up.
    for (int i = 0; i < 30000; ++i) {  // several buffers full
      os.ConsoleOut(static_cast<char>('A' + i % 26));
      os.ConsoleText("0123456789");
      expected += static_cast<char>('A' + i % 26);
      expected += "0123456789";
    }
    os.ConsoleText("end");
    os.FlushConsole();
    EXPECT_EQ(console.Text(), expected + "end");
    os.ConsoleText(" after");
  }
  EXPECT_EQ(console.Text(), expected + "end after");  // flushed on destruction
}

TEST_F(PosixConsole, DiagnosticsGoToStandardErrorAtOnce) {
  Capture errors(STDERR_FILENO);
  PosixOs os(PosixOs::Mode::kBatch);
  os.ConsoleText("console");
  os.DiagnosticText("PROG.H51:3: ");
  os.DiagnosticText("U UNDEFINED SYMBOL\n");
  // Read while the host is alive, so the text cannot have waited for the destructor, and without
  // "console", which went to standard output.
  EXPECT_EQ(errors.Text(), "PROG.H51:3: U UNDEFINED SYMBOL\n");
}

TEST_F(PosixConsole, AClosedConsoleDropsOutputWithoutKillingTheProcess) {
  struct sigaction before {};
  // With a null new action sigaction only reports the present handling.
  sigaction(SIGPIPE, nullptr, &before);
  {
    Pipe output;
    // With no reader left a write raises SIGPIPE, whose default action would end the test program.
    output.CloseRead();
    Redirect console(STDOUT_FILENO, output.write);
    Redirect errors(STDERR_FILENO, output.write);
    PosixOs os(PosixOs::Mode::kBatch);
    os.ConsoleText("nobody reads this");
    os.FlushConsole();
    os.DiagnosticText("nor this");
  }
  struct sigaction after {};
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

class PosixSignals : public ::testing::TestWithParam<int> {};

// A signal is no waiting key (a listing line goes on to its end), but it
// stands: the passes see it between lines, and every wait for a key ends
// with Control-C.
TEST_P(PosixSignals, ASignalStandsAndEndsEveryWaitAsControlC) {
  PosixOs os(PosixOs::Mode::kBatch);
  EXPECT_FALSE(os.SignalArrived());
  // raise returns only after the handler has run, so the next line can rely on its effect.
  ASSERT_EQ(raise(GetParam()), 0);
  EXPECT_TRUE(os.SignalArrived());
  EXPECT_FALSE(os.KeyWaiting());
  // In batch mode KeyRaw otherwise answers CR, so the Control-C can only come from the signal.
  // Taking it once does not use it up.
  EXPECT_EQ(os.KeyRaw(), kControlC);
  EXPECT_EQ(os.KeyRaw(), kControlC);
  EXPECT_TRUE(os.SignalArrived());
}

TEST_P(PosixSignals, ASignalEndsTheDialogueAsControlC) {
  Pipe input;
  // A key is ready, so without the signal ConsoleInEcho would answer P.
  input.Put("P");
  Pipe echo;
  Redirect console(STDOUT_FILENO, echo.write);
  Redirect keyboard(STDIN_FILENO, input.read);
  PosixOs os(PosixOs::Mode::kInteractive);
  ASSERT_EQ(raise(GetParam()), 0);
  EXPECT_EQ(os.ConsoleInEcho(), kControlC);
  EXPECT_EQ(os.ConsoleInEcho(), kControlC);  // it stands; the typed P waits on
}

TEST_P(PosixSignals, TheFormerHandlingIsBackAfterTheHost) {
  struct sigaction before {};
  sigaction(GetParam(), nullptr, &before);
  {
    PosixOs os(PosixOs::Mode::kBatch);
    struct sigaction during {};
    sigaction(GetParam(), nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  sigaction(GetParam(), nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

INSTANTIATE_TEST_SUITE_P(InterruptSignals, PosixSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         testing::NameBySignal{});

TEST(PosixSignal, ASignalDuringABlockingWaitEndsItAsControlC) {
  Pipe input;  // open and empty: the wait can only end by the signal
  Redirect keyboard(STDIN_FILENO, input.read);
  PosixOs os(PosixOs::Mode::kInteractive);
  std::thread sender([] {
    sigset_t interrupts;  // the signal must reach the waiting thread
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    kill(getpid(), SIGTERM);
  });
  // The signal may come before the wait begins or during it. Both must give Control-C, so the
  // sender needs no delay.
  EXPECT_EQ(os.KeyRaw(), kControlC);
  sender.join();
  EXPECT_TRUE(os.SignalArrived());
}

TEST(PosixSignal, AnUntakenSignalDoesNotReachTheNextHost) {
  {
    PosixOs os(PosixOs::Mode::kBatch);
    // Nobody asks the first host about the signal; what it noted must not show in the second.
    ASSERT_EQ(raise(SIGTERM), 0);
  }
  PosixOs os(PosixOs::Mode::kBatch);
  EXPECT_FALSE(os.SignalArrived());
}

TEST(PosixSignal, AnIgnoredHangupStaysIgnored) {
  // nohup, for one, starts programs with SIGHUP ignored. The host must not put its own handler in
  // place then, so the raise has no effect.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);
  {
    PosixOs os(PosixOs::Mode::kBatch);
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_FALSE(os.SignalArrived());
  }
  sigaction(SIGHUP, &before, nullptr);
}

TEST(PosixSignal, FileSizeAndPipeSignalsAreIgnoredWhileTheHostLives) {
  // With these ignored, a write to a closed pipe or beyond the file size limit fails with an error
  // instead of ending the process.
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(signal);
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    {
      PosixOs os(PosixOs::Mode::kBatch);
      struct sigaction during {};
      sigaction(signal, nullptr, &during);
      EXPECT_EQ(during.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

// A pseudo-terminal whose slave side stands in for the user's terminal.
class PosixTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) GTEST_SKIP() << "no pseudo-terminals here";
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
    // The terminal has to start in line mode, or Cooked could not tell a restored terminal from
    // one left raw.
    ASSERT_NE(cooked_.c_lflag & ICANON, 0u);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  // The settings belong to the terminal and not to a descriptor, so slave_ shows what the host
  // changed through standard input.
  termios Settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  bool Cooked() const {
    const termios now = Settings();
    return now.c_lflag == cooked_.c_lflag && now.c_iflag == cooked_.c_iflag;
  }

  int master_ = -1;
  int slave_ = -1;
  termios cooked_{};
};

TEST_F(PosixTerminal, InteractiveUseMakesTheTerminalRawForTheRun) {
  {
    Redirect keyboard(STDIN_FILENO, slave_);
    PosixOs os(PosixOs::Mode::kInteractive);
    const termios raw = Settings();
    for (const tcflag_t local : {ECHO, ICANON, ISIG}) EXPECT_EQ(raw.c_lflag & local, 0u) << local;
    for (const tcflag_t input : {IXON, ICRNL}) EXPECT_EQ(raw.c_iflag & input, 0u) << input;
    // 0x13 is Control-S and 0x03 Control-C. With IXON and ISIG on, the terminal would act on them
    // itself and they would never arrive as keys; with ICRNL on, the CR would arrive as LF.
    ASSERT_EQ(write(master_, "\x13\x03\rk", 4), 4);
    EXPECT_EQ(os.KeyRaw(), kControlS);
    EXPECT_EQ(os.KeyRaw(), kControlC);
    EXPECT_EQ(os.KeyRaw(), kCarriageReturn);
    EXPECT_TRUE(KeySeenWithinManyPolls(os));
    EXPECT_EQ(os.KeyRaw(), 'k');
  }
  EXPECT_TRUE(Cooked());
}

TEST_F(PosixTerminal, TheTerminalsEraseKeyArrivesAsBackspace) {
  termios settings = cooked_;
  // The erase key is set to DEL, 0x7F. Both it and a typed backspace have to arrive as kBackspace.
  settings.c_cc[VERASE] = 0x7F;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
  Redirect keyboard(STDIN_FILENO, slave_);
  PosixOs os(PosixOs::Mode::kInteractive);
  ASSERT_EQ(write(master_, "a\x7F\b", 3), 3);
  EXPECT_EQ(os.KeyRaw(), 'a');
  EXPECT_EQ(os.KeyRaw(), kBackspace);
  EXPECT_EQ(os.KeyRaw(), kBackspace);
}

TEST_F(PosixTerminal, BatchUseLeavesTheTerminalAlone) {
  Redirect keyboard(STDIN_FILENO, slave_);
  PosixOs os(PosixOs::Mode::kBatch);
  EXPECT_TRUE(Cooked());
}

// How a child that left the terminal raw ended: by exit (0) or by a signal.
class PosixTerminalEnd : public PosixTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(PosixTerminalEnd, TheTerminalIsRestoredOnEveryWayOut) {
  const int signal = GetParam();
  // Text still buffered here would be copied into the child and written a second time when the
  // child exits.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    dup2(slave_, STDIN_FILENO);
    // Without a destructor run, the restoring has to happen on the way out itself, at exit or on
    // the signal.
    static PosixOs* os = new PosixOs(PosixOs::Mode::kInteractive);  // never destroyed
    (void)os;
    // Status 3 means that the terminal was never made raw, so the test would prove nothing; status
    // 4 below means that the child survived the signal.
    if (Cooked()) _exit(3);
    if (signal == 0) std::exit(0);
    raise(signal);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (signal == 0) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  } else {
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // Restoring the terminal must not hide the cause: the child still has to die by the same
    // signal.
    EXPECT_EQ(WTERMSIG(status), signal);
  }
  // The parent holds both sides open, so the terminal outlives the child and its settings can be
  // read here.
  EXPECT_TRUE(Cooked());
}

INSTANTIATE_TEST_SUITE_P(WaysOut, PosixTerminalEnd, ::testing::Values(0, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL),
                         testing::NameBySignal{});

}  // namespace
}  // namespace trevanik
