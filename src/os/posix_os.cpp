// posix_os.cpp - the POSIX host: drives as directories, the terminal as keyboard and console
#include "os/posix_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

namespace trevanik {

namespace {

constexpr std::size_t kIoBlock = 64 * 1024;  // bytes per read or write of a file
constexpr unsigned kPollInterval = 256;      // KeyWaiting calls per real poll of standard input
constexpr char kPrinterFile[] = "PRINTER.TXT";

// A signal handler reaches nothing but what is here, so this much is
// file-static: the interrupt flag (set by SIGINT, SIGTERM and SIGHUP, taken
// as a Control-C key) and standard input's settings from before raw mode,
// which the fatal-signal handler and the exit handler put back.
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t terminalRaw = 0;
termios savedTerminal;

enum class SignalRole {
  kInterrupt,  // becomes a waiting Control-C
  kIgnore,     // a failed write answers false instead of killing the process
  kFatal,      // the terminal is restored, then the default action runs
};

struct SignalUse {
  int number;
  SignalRole role;
};

constexpr SignalUse kSignalUses[] = {
    {SIGINT,  SignalRole::kInterrupt},
    {SIGTERM, SignalRole::kInterrupt},
    {SIGHUP,  SignalRole::kInterrupt},
    {SIGPIPE, SignalRole::kIgnore},
    {SIGXFSZ, SignalRole::kIgnore},
    {SIGSEGV, SignalRole::kFatal},
    {SIGBUS,  SignalRole::kFatal},
    {SIGFPE,  SignalRole::kFatal},
    {SIGILL,  SignalRole::kFatal},
    {SIGABRT, SignalRole::kFatal},
};
constexpr std::size_t kSignalCount = std::size(kSignalUses);

void RestoreTerminal() {
  if (terminalRaw == 0) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalRaw = 0;
}

extern "C" void RestoreTerminalAtExit() { RestoreTerminal(); }

extern "C" void NoteInterrupt(int) { interrupted = 1; }

// Installed with SA_RESETHAND: the default action is back in place.
extern "C" void RestoreTerminalAndDie(int signal) {
  RestoreTerminal();
  std::raise(signal);
}

// Standard input in raw mode: no echo, no line editing, no signal keys, no
// flow control, CR as typed; one byte per read.
void EnterRawMode() {
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
  static const bool atExit = std::atexit(RestoreTerminalAtExit) == 0;
  (void)atExit;
  termios raw = savedTerminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminalRaw = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) terminalRaw = 0;
}

// Writes all of `size` bytes, through EINTR and short writes; false on failure.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

int OpenPath(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool IsDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string PathIn(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  return !directory.empty() && directory.back() == '/' ? directory + name : directory + '/' + name;
}

char DriveLetter(std::uint8_t drive) { return static_cast<char>('A' + drive - 1); }

std::string UpperCase(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), AsciiUpper);
  return name;
}

// SOURCE_DATE_EPOCH as a moment in UTC, or else the local clock.
std::tm Now() {
  std::tm moment{};
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    const char* end = epoch + std::strlen(epoch);
    long long seconds = -1;
    const auto [stop, error] = std::from_chars(epoch, end, seconds);
    const std::time_t t = static_cast<std::time_t>(seconds);
    constexpr int kLastYear = 9999;  // the summary writes the year in four digits
    if (error == std::errc() && stop == end && seconds >= 0 && t == seconds && gmtime_r(&t, &moment) != nullptr &&
        moment.tm_year + 1900 <= kLastYear) {
      return moment;
    }
  }
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &moment);
  return moment;
}

}  // namespace

struct PosixOs::SavedSignals {
  struct sigaction actions[kSignalCount];
  bool replaced[kSignalCount] = {};
};

PosixOs::PosixOs(Mode mode) : PosixOs(mode, Places{}) {}

PosixOs::PosixOs(Mode mode, Places places)
    : mode_(mode), places_(std::move(places)), savedSignals_(std::make_unique<SavedSignals>()) {
  interrupted = 0;
  signal_ = &interrupted;
  if (mode_ == Mode::kInteractive) EnterRawMode();
  // The terminal's erase key (mostly DEL) is the program's Backspace.
  if (terminalRaw != 0 && savedTerminal.c_cc[VERASE] != _POSIX_VDISABLE) eraseKey_ = savedTerminal.c_cc[VERASE];
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    const SignalUse& use = kSignalUses[i];
    struct sigaction& saved = savedSignals_->actions[i];
    if (sigaction(use.number, nullptr, &saved) != 0) continue;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the waits for a key use pselect, which a signal always ends
    switch (use.role) {
      case SignalRole::kInterrupt:
        if (saved.sa_handler == SIG_IGN) continue;  // e.g. under nohup: stays ignored
        action.sa_handler = NoteInterrupt;
        break;
      case SignalRole::kIgnore:
        action.sa_handler = SIG_IGN;
        break;
      case SignalRole::kFatal:
        if (terminalRaw == 0) continue;  // nothing to restore
        action.sa_handler = RestoreTerminalAndDie;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        break;
    }
    savedSignals_->replaced[i] = sigaction(use.number, &action, nullptr) == 0;
  }
}

// A made file that was never committed goes with the host.
PosixOs::~PosixOs() {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    FileHandle handle;
    handle.host = static_cast<int>(i);
    Release(handle);
  }
  FlushPrinter();
  if (printerFd_ >= 0) close(printerFd_);
  FlushConsole();
  RestoreTerminal();
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (savedSignals_->replaced[i]) sigaction(kSignalUses[i].number, &savedSignals_->actions[i], nullptr);
  }
}

bool PosixOs::ChangeDirectory(const std::string& dir) { return chdir(dir.c_str()) == 0; }
bool PosixOs::IsDirectory(const std::string& path) { return trevanik::IsDirectory(path); }

void PosixOs::OpenStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);  // the lowest free descriptor: this one
    if (opened >= 0 && opened != fd) close(opened);
  }
}

// Console.

void PosixOs::ConsoleOut(char c) {
  console_ += c;
  if (console_.size() >= kIoBlock) FlushConsole();
}

void PosixOs::ConsoleText(std::string_view text) {
  console_ += text;
  if (console_.size() >= kIoBlock) FlushConsole();
}

void PosixOs::FlushConsole() {
  if (console_.empty()) return;
  WriteAll(STDOUT_FILENO, console_.data(), console_.size());  // a closed console drops it
  console_.clear();
}

void PosixOs::DiagnosticText(std::string_view text) { WriteAll(STDERR_FILENO, text.data(), text.size()); }

// Keyboard.

// One byte of standard input that a poll or pselect found ready: the byte,
// kInputEnded at the end (or on an error), kNothingYet if none came.
int PosixOs::ReadInputByte() {
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kNothingYet;
    inputEnded_ = true;
    return kInputEnded;
  }
}

// Waits for the next byte of standard input. The interrupt signals stay
// blocked except inside pselect, so one that arrives just before the wait
// still ends it.
int PosixOs::WaitForInputByte() {
  if (interrupted != 0) return kInterrupted;
  if (pendingKey_) {
    const std::uint8_t key = *pendingKey_;
    pendingKey_.reset();
    return key;
  }
  if (mode_ == Mode::kBatch || inputEnded_) return kInputEnded;

  sigset_t interrupts;
  sigset_t normal;
  sigemptyset(&interrupts);
  for (const SignalUse& use : kSignalUses) {
    if (use.role == SignalRole::kInterrupt) sigaddset(&interrupts, use.number);
  }
  sigprocmask(SIG_BLOCK, &interrupts, &normal);
  sigset_t waiting = normal;
  for (const SignalUse& use : kSignalUses) {
    if (use.role == SignalRole::kInterrupt) sigdelset(&waiting, use.number);
  }
  int result = kNothingYet;
  while (result == kNothingYet) {
    if (interrupted != 0) {
      result = kInterrupted;
      break;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    const int ready = pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, nullptr, &waiting);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      inputEnded_ = true;
      result = kInputEnded;
    } else {
      result = ReadInputByte();
    }
  }
  sigprocmask(SIG_SETMASK, &normal, nullptr);
  return result;
}

// The next key, after the console has been brought up to date. A signal
// gives Control-C (and stands); LF and the end of the input give CR; the
// terminal's erase key gives Backspace.
std::uint8_t PosixOs::TakeKey(bool echo) {
  FlushConsole();
  const int c = WaitForInputByte();
  if (c == kInterrupted) return kControlC;
  std::uint8_t key = static_cast<std::uint8_t>(c);
  if (c == kInputEnded || c == kLineFeed) key = kCarriageReturn;
  if (eraseKey_ && c == *eraseKey_) key = kBackspace;
  if (echo && key != kControlC) ConsoleOut(static_cast<char>(key));
  return key;
}

std::uint8_t PosixOs::ConsoleInEcho() { return TakeKey(true); }
std::uint8_t PosixOs::KeyRaw() { return TakeKey(false); }

// KeyWaiting comes here once per kPollInterval calls; a real poll of
// standard input also brings the console up to date. A signal is no key.
bool PosixOs::PollKeys() {
  if (pendingKey_) return true;
  if (mode_ == Mode::kBatch || inputEnded_) {
    quietPolls_ = UINT32_MAX;  // only a signal can bring a key now
    return false;
  }
  quietPolls_ = kPollInterval - 1;
  FlushConsole();
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return false;
  const int c = ReadInputByte();
  if (c >= 0) {
    pendingKey_ = static_cast<std::uint8_t>(c);
    quietPolls_ = 0;  // the key waits until KeyRaw takes it
  }
  return c >= 0;
}

// Printer.

// PRINTER.TXT is appended to: only a plain file with no other name, opened
// without waiting (a FIFO with no reader fails, one with a reader is no
// plain file).
void PosixOs::PrinterOut(char c) {
  if (printerFd_ < 0 && !printerFailed_) {
    printerFd_ = OpenPath(kPrinterFile, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK, 0666);
    struct stat status;
    if (printerFd_ >= 0 && (fstat(printerFd_, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)) {
      close(printerFd_);
      printerFd_ = -1;
    }
    printerFailed_ = printerFd_ < 0;
    if (printerFailed_) DiagnosticText("trevanik: error: cannot write PRINTER.TXT\n");
  }
  if (printerFailed_) return;
  printer_ += c;
  if (printer_.size() >= kIoBlock) FlushPrinter();
}

bool PosixOs::PrinterFailed() {
  FlushPrinter();
  return printerFailed_;
}

void PosixOs::FlushPrinter() {
  if (printer_.empty()) return;
  if (!WriteAll(printerFd_, printer_.data(), printer_.size())) {
    printerFailed_ = true;
    DiagnosticText("trevanik: error: cannot write PRINTER.TXT\n");
  }
  printer_.clear();
}

// Files.

bool PosixOs::Failed() {
  lastError_ = errno;
  return false;
}

std::string PosixOs::LastFileError() const { return std::strerror(lastError_); }

PosixOs::OpenFile* PosixOs::Find(const FileHandle& file) {
  if (file.host < 0 || static_cast<std::size_t>(file.host) >= files_.size()) return nullptr;
  OpenFile& open = files_[static_cast<std::size_t>(file.host)];
  return open.inUse ? &open : nullptr;
}

const PosixOs::OpenFile* PosixOs::Find(const FileHandle& file) const {
  return const_cast<PosixOs*>(this)->Find(file);
}

PosixOs::OpenFile& PosixOs::Attach(FileHandle& file, int fd, Identity identity, std::string path) {
  auto slot = std::find_if(files_.begin(), files_.end(), [](const OpenFile& f) { return !f.inUse; });
  if (slot == files_.end()) slot = files_.insert(files_.end(), OpenFile{});
  *slot = OpenFile{};
  slot->inUse = true;
  slot->fd = fd;
  slot->identity = identity;
  slot->path = std::move(path);
  slot->buffer.reset(new std::uint8_t[kIoBlock]);
  file.host = static_cast<int>(slot - files_.begin());
  file.record = 0;
  return *slot;
}

// Closes the descriptor, having written out what is buffered.
bool PosixOs::CloseDescriptor(OpenFile& open) {
  if (open.fd < 0) return !open.failed;
  bool written = !open.writing || FlushWrites(open);
  if (close(open.fd) != 0 && written) written = Failed();  // not retried: the descriptor is gone either way
  open.fd = -1;
  return written;
}

// Gives up whatever the handle holds: a made file not committed goes.
void PosixOs::Release(FileHandle& file) {
  if (OpenFile* open = Find(file)) {
    CloseDescriptor(*open);
    if (open->writing) unlink(open->temporary.c_str());
    *open = OpenFile{};
  }
  file.host = -1;
}

// A regular file, not a link and not one being made, for reading.
bool PosixOs::OpenForReading(FileHandle& file, const std::string& path) {
  // O_NONBLOCK keeps a FIFO from hanging the open; it is refused below.
  const int fd = OpenPath(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Failed();
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    lastError_ = EINVAL;
    close(fd);
    return false;
  }
  const Identity identity{status.st_dev, status.st_ino};
  const bool made = std::any_of(files_.begin(), files_.end(),
                                [&](const OpenFile& f) { return f.inUse && f.writing && f.identity == identity; });
  if (made) {
    lastError_ = EBUSY;
    close(fd);
    return false;
  }
  Attach(file, fd, identity, path);
  return true;
}

std::optional<std::string> PosixOs::Match(const std::string& directory, const std::string& name) const {
  if (name.empty()) return std::nullopt;
  struct stat status;
  if (lstat(PathIn(directory, name).c_str(), &status) == 0) return name;
  if (stat(directory.c_str(), &status) != 0) return std::nullopt;
  const Identity identity{status.st_dev, status.st_ino};
  auto listing = listings_.find(identity);
  if (listing == listings_.end()) {
    listing = listings_.emplace(identity, std::unordered_map<std::string, std::string>{}).first;
    if (DIR* dir = opendir(directory.c_str())) {  // a directory that cannot be listed stays empty
      while (const dirent* entry = readdir(dir)) {
        const std::string entryName = entry->d_name;
        auto [first, added] = listing->second.emplace(UpperCase(entryName), entryName);
        if (!added && entryName < first->second) first->second = entryName;
      }
      closedir(dir);
    }
  }
  const auto found = listing->second.find(UpperCase(name));
  if (found == listing->second.end()) return std::nullopt;
  return found->second;
}

// Drive 0 is the place's directory; drives 1 to 15 are its subdirectories
// A to O (or a to o). None when the directory does not exist.
std::optional<std::string> PosixOs::DriveDirectory(std::uint8_t drive, FilePlace place) const {
  const std::string& root = RootOf(place);
  if (drive == 0) return root;
  if (drive >= kDriveCount) return std::nullopt;
  const char letter = DriveLetter(drive);
  for (const char c : {letter, static_cast<char>(letter - 'A' + 'a')}) {
    const std::string directory = PathIn(root, std::string(1, c));
    if (IsDirectory(directory)) return directory;
  }
  return std::nullopt;
}

// The path of the existing file that `file` names, if any: the source's own
// spelling first, then as Match finds it.
std::optional<std::string> PosixOs::ExistingPath(const FileHandle& file, FilePlace place) const {
  const std::optional<std::string> directory = DriveDirectory(file.drive, place);
  if (!directory) return std::nullopt;
  const std::string wanted = HostNameOf(file);
  const std::string& own = places_.sourceName;
  if (place == FilePlace::kSource && file.drive == 0 && !own.empty() && SameIgnoringCase(own, wanted)) {
    struct stat status;
    if (lstat(PathIn(*directory, own).c_str(), &status) == 0) return PathIn(*directory, own);
  }
  const std::optional<std::string> name = Match(*directory, wanted);
  if (!name) return std::nullopt;
  return PathIn(*directory, *name);
}

bool PosixOs::FileOpen(FileHandle& file) {
  Release(file);
  const std::optional<std::string> path = ExistingPath(file, FilePlace::kSource);
  if (!path) {
    lastError_ = ENOENT;
    return false;
  }
  return OpenForReading(file, *path);
}

bool PosixOs::FileOpenBeside(FileHandle& file, const FileHandle& base, std::string_view path) {
  Release(file);
  const OpenFile* from = Find(base);
  if (from == nullptr || path.empty()) {
    lastError_ = ENOENT;
    return false;
  }
  std::string at;  // the directory reached so far
  if (path.front() == '/') {
    at = "/";
  } else {
    const std::size_t slash = from->path.rfind('/');
    at = slash == std::string::npos ? "." : slash == 0 ? "/" : from->path.substr(0, slash);
  }
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name(path.substr(start, end - start));
    start = end + 1;
    if (name.empty() || name == ".") continue;
    const std::optional<std::string> match = name == ".." ? name : Match(at, name);
    if (!match) {
      lastError_ = ENOENT;
      return false;
    }
    at = PathIn(at, *match);
  }
  return OpenForReading(file, at);
}

namespace {

std::string IdentityText(std::uint64_t device, std::uint64_t inode) {
  return std::to_string(device) + ':' + std::to_string(inode);
}

// The identity of what stands at `path` (a link itself, not its target).
std::string IdentityAt(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return {};
  return IdentityText(status.st_dev, status.st_ino);
}

}  // namespace

std::string PosixOs::FileIdentity(const FileHandle& file) const {
  const OpenFile* open = Find(file);
  if (open == nullptr) return {};
  return IdentityText(open->identity.first, open->identity.second);
}

std::string PosixOs::NamedFileIdentity(const FileHandle& file, FilePlace place) const {
  const std::optional<std::string> path = ExistingPath(file, place);
  return path ? IdentityAt(*path) : std::string();
}

std::string PosixOs::PrinterIdentity() const { return IdentityAt(kPrinterFile); }

// The made file is a new hidden file beside its name, ".NAME.TYPE.PID.N",
// made with O_EXCL (never an existing file, never through a link); what
// stands at the name must be a plain file that may be written, or nothing.
bool PosixOs::FileCreate(FileHandle& file) {
  Release(file);
  std::string name = HostNameOf(file);
  const std::optional<std::string> directory = DriveDirectory(file.drive, FilePlace::kOutput);
  if (name.empty() || !directory) {
    lastError_ = ENOENT;
    return false;
  }
  name = Match(*directory, name).value_or(UpperCase(name));
  const std::string path = PathIn(*directory, name);
  struct stat place;
  const bool replaces = lstat(path.c_str(), &place) == 0;
  if (!replaces && errno != ENOENT) return Failed();
  if (replaces && !S_ISREG(place.st_mode)) {
    lastError_ = S_ISDIR(place.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if (replaces && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return Failed();  // protected stays so
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = PathIn(*directory, "." + name + "." + std::to_string(getpid()) + "." + std::to_string(madeFiles_++));
    fd = OpenPath(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return Failed();
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || (replaces && fchmod(fd, place.st_mode & 0777) != 0)) {
    Failed();
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  OpenFile& made = Attach(file, fd, Identity{status.st_dev, status.st_ino}, path);
  made.writing = true;
  made.temporary = std::move(temporary);
  return true;
}

// Puts the file position at `record`, the data in hand given up.
bool PosixOs::Seek(OpenFile& open, std::uint32_t record) {
  open.bufferLength = 0;
  open.bufferPosition = 0;
  open.nextRecord = record;
  return lseek(open.fd, static_cast<off_t>(record) * static_cast<off_t>(kRecordSize), SEEK_SET) >= 0 || Failed();
}

// A read that fails is never the end of the data: it and every later read
// of the file answer kReadFailed.
std::size_t PosixOs::FileReadNext(FileHandle& file, Record& buffer) {
  OpenFile* open = Find(file);
  if (open == nullptr || open->fd < 0 || open->writing || open->failed) {
    if (open == nullptr || open->fd < 0 || open->writing) lastError_ = EBADF;
    return kReadFailed;
  }
  if (file.record != open->nextRecord && !Seek(*open, file.record)) {
    open->failed = true;
    return kReadFailed;
  }
  std::size_t count = 0;
  while (count < kRecordSize) {
    if (open->bufferPosition == open->bufferLength) {
      ssize_t n;
      do {
        n = read(open->fd, open->buffer.get(), kIoBlock);
      } while (n < 0 && errno == EINTR);
      open->bufferPosition = 0;
      open->bufferLength = n > 0 ? static_cast<std::size_t>(n) : 0;
      if (n < 0) {
        Failed();
        open->failed = true;
        return kReadFailed;
      }
      if (n == 0) break;
    }
    const std::size_t n = std::min(kRecordSize - count, open->bufferLength - open->bufferPosition);
    std::memcpy(buffer.data() + count, open->buffer.get() + open->bufferPosition, n);
    open->bufferPosition += n;
    count += n;
  }
  if (count == 0) return 0;
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), 0);
  file.record = ++open->nextRecord;
  return count;
}

// Writes out what is buffered; after one failure, every later call fails.
bool PosixOs::FlushWrites(OpenFile& open) {
  if (!open.failed && !WriteAll(open.fd, open.buffer.get(), open.bufferLength)) {
    Failed();
    open.failed = true;
  }
  open.bufferLength = 0;
  return !open.failed;
}

bool PosixOs::FileWriteNext(FileHandle& file, const Record& buffer) {
  OpenFile* open = Find(file);
  if (open == nullptr || open->fd < 0 || !open->writing || open->failed) {
    lastError_ = EBADF;
    return false;
  }
  if (file.record != open->nextRecord && !(FlushWrites(*open) && Seek(*open, file.record))) {
    open->failed = true;
    return false;
  }
  if (open->bufferLength + kRecordSize > kIoBlock && !FlushWrites(*open)) return false;
  std::memcpy(open->buffer.get() + open->bufferLength, buffer.data(), kRecordSize);
  open->bufferLength += kRecordSize;
  file.record = ++open->nextRecord;
  return true;
}

// A made file stays where it was made, complete, until committed.
bool PosixOs::FileClose(FileHandle& file) {
  OpenFile* open = Find(file);
  if (open == nullptr) file.host = -1;
  if (open == nullptr || open->fd < 0) {  // nothing open, or a made file closed already
    lastError_ = EBADF;
    return false;
  }
  const bool written = CloseDescriptor(*open);
  if (!open->writing) {
    *open = OpenFile{};
    file.host = -1;
  }
  return written;
}

// The rename replaces the name, never the file behind it: another name of
// that file (a hard link) keeps it as it was.
bool PosixOs::FileCommit(FileHandle& file) {
  OpenFile* made = Find(file);
  if (made == nullptr || !made->writing) {
    lastError_ = EBADF;
    return false;
  }
  bool committed = CloseDescriptor(*made);
  struct stat place;
  if (committed && lstat(made->path.c_str(), &place) == 0 && !S_ISREG(place.st_mode)) {
    lastError_ = S_ISDIR(place.st_mode) ? EISDIR : EINVAL;  // something else took the place meanwhile
    committed = false;
  }
  if (committed && rename(made->temporary.c_str(), made->path.c_str()) != 0) committed = Failed();
  if (committed) made->writing = false;  // nothing left to discard
  Release(file);
  return committed;
}

void PosixOs::FileDelete(FileHandle& file) {
  if (const OpenFile* open = Find(file)) {
    const std::string path = open->writing ? std::string() : open->path;
    Release(file);
    if (!path.empty()) unlink(path.c_str());
    return;
  }
  if (const std::optional<std::string> path = ExistingPath(file, FilePlace::kOutput)) unlink(path->c_str());
}

std::string PosixOs::HostFileName(const FileHandle& file, FilePlace place) const {
  if (const OpenFile* open = Find(file)) return open->path;
  std::string name = HostNameOf(file);
  if (name.empty()) return name;
  if (const std::optional<std::string> path = ExistingPath(file, place)) return *path;
  if (place == FilePlace::kOutput) name = UpperCase(name);
  const std::optional<std::string> directory = DriveDirectory(file.drive, place);
  return directory ? PathIn(*directory, name) : DriveDirectoryName(file.drive, place) + name;
}

std::string PosixOs::DriveDirectoryName(std::uint8_t drive, FilePlace place) const {
  const std::optional<std::string> directory = DriveDirectory(drive, place);
  const std::string shown = directory ? *directory
                            : drive < kDriveCount ? PathIn(RootOf(place), std::string(1, DriveLetter(drive)))
                                                  : RootOf(place);
  if (shown == ".") return "./";
  return shown.back() == '/' ? shown : shown + '/';
}

// Date and time.

SystemClockValue PosixOs::SystemClock() {
  const std::tm moment = Now();
  return {{moment.tm_year + 1900, moment.tm_mon + 1, moment.tm_mday},
          {moment.tm_hour, moment.tm_min, moment.tm_sec}};
}

// From the kernel's random source; should it fail, from the clock, the
// process and the place of the stack, which differ from run to run too.
std::uint64_t PosixOs::HashSeed() {
  std::uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) return seed;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(now.tv_sec) << 30 ^
         static_cast<std::uint64_t>(getpid()) << 44 ^ reinterpret_cast<std::uintptr_t>(&seed);
}

void PosixOs::WriteStandardOutput(std::string_view text) { WriteAll(STDOUT_FILENO, text.data(), text.size()); }
void PosixOs::WriteStandardError(std::string_view text) { WriteAll(STDERR_FILENO, text.data(), text.size()); }

}  // namespace trevanik
