// os_services.h - the one interface through which the assembler reaches its host
//
// Implemented by PosixOs (posix_os.h), the host of the real program, and by
// MemoryOs (memory_os.h), which keeps files, keys, console and printer in
// buffers so that tests can run whole assemblies in one process.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/chars.h"

namespace trevanik {

inline constexpr std::size_t kRecordSize = 128;  // bytes in one file record
using Record = std::array<std::uint8_t, kRecordSize>;

inline constexpr std::uint8_t kDriveCount = 16;  // drive 0, the current one, and A to O

// What FileReadNext answers for a read that failed (not the end of the data).
inline constexpr std::size_t kReadFailed = static_cast<std::size_t>(-1);

// A record-oriented file handle: drive 0 is the current drive, 1 to 15 the
// drives A to O. The name and type are padded with blanks.
struct FileHandle {
  std::uint8_t drive = 0;
  std::array<char, 8> name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::array<char, 3> type{' ', ' ', ' '};
  std::uint32_t record = 0;  // number of the next record
  int host = -1;             // the host's own handle, -1 when not open
};

struct SystemDateValue {
  int year = 1980;  // full year
  int month = 1;
  int day = 1;
};

struct SystemTimeValue {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// One reading of the clock.
struct SystemClockValue {
  SystemDateValue date;
  SystemTimeValue time;
};

// Which drives a file handle names: those of the sources the assembler
// reads, or those of the files it makes.
enum class FilePlace { kSource, kOutput };

class OsServices {
 public:
  virtual ~OsServices() = default;

  // Console output: shown in order; buffered until a key is waited for,
  // until FlushConsole, or until the program ends.
  virtual void ConsoleOut(char c) = 0;
  virtual void ConsoleText(std::string_view text) = 0;
  virtual void FlushConsole() = 0;

  // Keyboard. A LF arrives as CR. At the end of the input, ConsoleInEcho and
  // KeyRaw return CR and KeyWaiting answers false. While a signal stands
  // (SignalArrived), a wait for a key ends at once with Control-C.
  virtual std::uint8_t ConsoleInEcho() = 0;  // waits; echoes the character, but not Control-C
  virtual std::uint8_t KeyRaw() = 0;         // waits; no echo

  // Whether a key waits; nothing consumed. Asked once per listing character,
  // so it is cheap: the host's PollKeys runs only when the host's last look
  // left no quiet polls.
  bool KeyWaiting() {
    if (quietPolls_ > 0) {
      --quietPolls_;
      return false;
    }
    return PollKeys();
  }

  // Counts `polls` KeyWaiting calls as made, when the host has said that
  // each of them would answer false without a look; answers whether it did.
  bool PassQuietPolls(std::uint32_t polls) {
    if (quietPolls_ < polls) return false;
    quietPolls_ -= polls;
    return true;
  }

  virtual void PrinterOut(char c) = 0;
  // Sends on what the printer still holds and answers whether any printer
  // output has been lost (the host reports that on its own).
  virtual bool PrinterFailed() = 0;

  // Diagnostics for build tools, on standard error (not part of the console).
  virtual void DiagnosticText(std::string_view text) = 0;

  // Files. FileOpen reads a source; FileCreate, FileCommit and FileDelete
  // work on the files the assembler makes, whose drives a host may place
  // elsewhere. Open and create answer true on success; read answers the
  // number of bytes delivered (a short last record is completed with NUL
  // bytes, 0 means no data left) or kReadFailed; write, close and commit
  // answer true when the data reached the file. LastFileError says why the
  // last file operation that failed did.
  //
  // A made file is written beside the file its name names and takes that
  // file's place only at FileCommit, whole and in one step, so that a
  // reader sees the old file or the new one and never a part. FileCreate
  // refuses a place that holds anything but a plain file that may be
  // written (a link, a directory, a FIFO or another special file). After
  // FileClose a made file is complete but not yet in place; FileDelete
  // discards it then, or the host at its end at the latest: a file made
  // and never committed leaves nothing behind. FileDelete of a handle that
  // holds no made file removes the file the name names among the made
  // files. No file is opened in a way that can wait.
  virtual bool FileOpen(FileHandle& file) = 0;
  virtual bool FileCreate(FileHandle& file) = 0;
  virtual std::size_t FileReadNext(FileHandle& file, Record& buffer) = 0;
  virtual bool FileWriteNext(FileHandle& file, const Record& buffer) = 0;
  virtual bool FileClose(FileHandle& file) = 0;
  virtual bool FileCommit(FileHandle& file) = 0;  // closes it first if open
  virtual void FileDelete(FileHandle& file) = 0;  // closes it first if open
  virtual std::string LastFileError() const = 0;  // "Input/output error"

  // Opens the file `path` names beside the open file `base`: relative to
  // base's directory, or from the root when it starts with '/'; each name
  // of the path matches ignoring letter case, the exact spelling first. A
  // regular file only (no link), and none the host is making. Answers true
  // when it opened.
  virtual bool FileOpenBeside(FileHandle& file, const FileHandle& base, std::string_view path) = 0;

  // The name the file has on the host, for messages: as found on disk for
  // an opened file, else where FileOpen (kSource) or FileCreate (kOutput)
  // would look for it; empty when the handle names no file.
  virtual std::string HostFileName(const FileHandle& file, FilePlace place) const = 0;
  // The directory a drive stands for, as messages show it, ending in '/':
  // "./", "A/".
  virtual std::string DriveDirectoryName(std::uint8_t drive, FilePlace place) const = 0;
  // What tells an open file from every other: two handles of one file,
  // whatever path opened them, give the same identity.
  virtual std::string FileIdentity(const FileHandle& file) const = 0;
  // The identity of the file that stands where `file` names one in
  // `place` (the file FileCreate would replace), or of the printer's file;
  // empty when there is none.
  virtual std::string NamedFileIdentity(const FileHandle& file, FilePlace place) const = 0;
  virtual std::string PrinterIdentity() const = 0;

  // The date and the time, read together.
  virtual SystemClockValue SystemClock() = 0;

  // A number that differs from run to run, for hashing names so that no
  // set of names can be chosen to collide (nothing the run writes may
  // depend on it).
  virtual std::uint64_t HashSeed() = 0;

  // Whether a signal that stands for Control-C (SIGINT, SIGTERM, SIGHUP)
  // has come; it stands until the program ends. Unlike a key it is looked
  // for in every pass, between lines and after every record read, never in
  // the middle of a listed line, so that it never leaves a listing cut short.
  bool SignalArrived() const { return *signal_ != 0; }

 protected:
  // The host's own look at the keyboard; it may set quietPolls_ to the
  // number of following KeyWaiting calls that may answer false unasked.
  virtual bool PollKeys() = 0;

  std::uint32_t quietPolls_ = 0;
  const volatile std::sig_atomic_t* signal_ = &kNoSignal;  // the host's flag, set by a signal

 private:
  static constexpr volatile std::sig_atomic_t kNoSignal = 0;
};

// The host name that a handle stands for: the name without its trailing
// blanks, a '.', and the type. Empty when the name cannot name a file (empty,
// or holding '/', NUL or another control character).
std::string HostNameOf(const FileHandle& file);

}  // namespace trevanik
