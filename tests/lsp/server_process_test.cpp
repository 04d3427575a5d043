// server_process_test.cpp - trevanik --lsp as a process: a scripted exchange on its standard streams
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lsp/lsp_session.h"

extern char** environ;

namespace trevanik::lsp {
namespace {

using testing::ChangeMessage;
using testing::Framed;
using testing::kInitialize;
using testing::NotificationMessage;
using testing::OpenMessage;
using testing::RequestMessage;

// The program with pipes on standard input and output and standard error
// in a file. Every wait is bounded, so that a server that hangs fails the
// test instead of stopping it.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& arguments) {
    signal(SIGPIPE, SIG_IGN);  // a server that has gone makes a write fail, not the test end
    char errorPath[] = "/tmp/trevanik-lsp-stderr-XXXXXX";
    const int errorFd = mkstemp(errorPath);
    errorPath_ = errorPath;
    int input[2];
    int output[2];
    if (errorFd < 0 || pipe(input) != 0 || pipe(output) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    for (const int fd : {input[0], input[1], output[0], output[1], errorFd}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<char*> argv{const_cast<char*>(TREVANIK_BINARY)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The server starts with SIGPIPE as a program usually does, whatever
    // this process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    if (posix_spawn(&pid_, TREVANIK_BINARY, &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    close(errorFd);
    toServer_ = input[1];
    fromServer_ = output[0];
  }

  ~ServerProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    CloseInput();
    if (fromServer_ >= 0) close(fromServer_);
    std::remove(errorPath_.c_str());
  }

  bool Started() const { return pid_ > 0; }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(toServer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void CloseInput() {
    if (toServer_ >= 0) close(toServer_);
    toServer_ = -1;
  }

  // The client reads no more: the server's writes fail.
  void CloseOutput() {
    if (fromServer_ >= 0) close(fromServer_);
    fromServer_ = -1;
  }

  // The next message the server writes; null when none comes in time or
  // the output ends.
  Json NextMessage() {
    for (;;) {
      if (std::optional<Frame> frame = reader_.Next()) {
        EXPECT_EQ(frame->kind, Frame::Kind::kBody) << frame->text;
        return Json::parse(frame->text, nullptr, false);
      }
      if (!ReadSome()) return nullptr;
    }
  }

  // Waits for the end of the output and of the process; answers the exit
  // status (-1 for none in time). Output that comes meanwhile is kept.
  int Wait() {
    while (ReadSome()) {
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      usleep(1000);
    }
    status_ = status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Rest() const { return rest_; }
  std::string ErrorOutput() const {
    std::ifstream in(errorPath_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static constexpr std::chrono::seconds kPatience{60};

  // Reads what the server wrote; false at the end of its output or when
  // nothing comes in time.
  bool ReadSome() {
    if (fromServer_ < 0) return false;
    pollfd watch{fromServer_, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(fromServer_, buffer, sizeof buffer);
    if (got <= 0) return false;
    reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    rest_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
  int toServer_ = -1;
  int fromServer_ = -1;
  std::string errorPath_;
  FrameReader reader_;
  std::string rest_;  // every byte of the output
};

TEST(ServerProcess, AnswersAScriptedSessionAndExitsWithStatus0) {
  ServerProcess server({"--lsp"});
  ASSERT_TRUE(server.Started());
  server.Send(Framed(RequestMessage(
      1, "initialize", {{"processId", getpid()}, {"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}})));
  const Json initialized = server.NextMessage();
  EXPECT_EQ(initialized["id"], 1);
  EXPECT_EQ(initialized["result"]["capabilities"]["positionEncoding"], "utf-8");
  EXPECT_EQ(initialized["result"]["serverInfo"]["name"], "trevanik");

  // One write holding several messages, one split across writes.
  server.Send(Framed(NotificationMessage("initialized", Json::object())) +
              Framed(OpenMessage("file:///tmp/prog.h51", "\tNOP\r\n\tEND\r\n")) +
              Framed(ChangeMessage("file:///tmp/prog.h51", 2,
                                   {{{"range", {{"start", {{"line", 0}, {"character", 1}}},
                                                {"end", {{"line", 0}, {"character", 4}}}}},
                                     {"text", "RET"}}})));
  const std::string split = Framed(RequestMessage("two", "textDocument/nosuch", Json::object()));
  server.Send(split.substr(0, 10));
  server.Send(split.substr(10));
  const Json unknown = server.NextMessage();
  EXPECT_EQ(unknown["id"], "two");
  EXPECT_EQ(unknown["error"]["code"], -32601);

  server.Send("Content-Length: 5\r\n\r\n{nope");
  EXPECT_EQ(server.NextMessage()["error"]["code"], -32700);
  server.Send("Content-Length: many\r\n\r\n");
  server.Send(Framed(RequestMessage(3, "shutdown")));
  const Json shutdown = server.NextMessage();
  EXPECT_EQ(shutdown, (Json{{"jsonrpc", "2.0"}, {"id", 3}, {"result", nullptr}}));
  server.Send(Framed(NotificationMessage("exit")));
  EXPECT_EQ(server.Wait(), 0);

  // Standard output held the answers and nothing else; the log is on
  // standard error.
  std::vector<Json> all = testing::MessagesOf(server.Rest());
  EXPECT_EQ(all.size(), 4u);
  const std::string log = server.ErrorOutput();
  EXPECT_NE(log.find("trevanik: language server 3.8 started\n"), std::string::npos) << log;
  EXPECT_NE(log.find("framing error: bad Content-Length 'many'"), std::string::npos) << log;
}

TEST(ServerProcess, EndsWithStatus1AtTheEndOfItsInputWithoutShutdown) {
  ServerProcess server({"--lsp"});
  ASSERT_TRUE(server.Started());
  server.Send(Framed(kInitialize));
  EXPECT_EQ(server.NextMessage()["id"], 1);
  server.CloseInput();
  EXPECT_EQ(server.Wait(), 1);
}

TEST(ServerProcess, ServesOnWhenTheClientReadsNoMore) {
  ServerProcess server({"--lsp"});
  ASSERT_TRUE(server.Started());
  server.CloseOutput();
  server.Send(Framed(kInitialize) + Framed(RequestMessage(2, "shutdown")) + Framed(NotificationMessage("exit")));
  EXPECT_EQ(server.Wait(), 0);  // not ended by SIGPIPE
  EXPECT_NE(server.ErrorOutput().find("cannot write to standard output"), std::string::npos) << server.ErrorOutput();
}

TEST(ServerProcess, TakesNoOtherArgument) {
  ServerProcess server({"--lsp", "prog.h51"});
  ASSERT_TRUE(server.Started());
  server.CloseInput();
  EXPECT_EQ(server.Wait(), 2);
  EXPECT_EQ(server.Rest(), "");
  EXPECT_EQ(server.ErrorOutput().substr(0, 47), "trevanik: --lsp takes no other argument\nUsage: ");
}

}  // namespace
}  // namespace trevanik::lsp
