// posix_os.h - the POSIX host: drives as directories, the terminal as keyboard and console
//
// Drive 0 is a directory, the current one unless the host is told another
// (one for sources, one for the files made); drives 1 to 15 (A to O) are
// its subdirectories named by the letter, upper case preferred to lower case.
// File names match ignoring letter case, the exact spelling first; each
// directory is listed at most once in the life of the host. A made file is
// written as a hidden file in the directory of its name and renamed over
// the name when committed. The keyboard is standard input, the console
// standard output, the printer the file PRINTER.TXT (appended to; a plain
// file with no other name). SIGINT, SIGTERM and SIGHUP set the flag that
// SignalArrived reads, and end a wait for a key as Control-C.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os/os_services.h"

namespace trevanik {

class PosixOs final : public OsServices {
 public:
  enum class Mode {
    kInteractive,  // the dialogue reads standard input; a terminal goes raw
    kBatch,        // standard input is never read; only signals are keys
  };

  // Where the drives are. A directory is named as the user gave it, and
  // messages show it so; "." is the current directory.
  struct Places {
    std::string sourceDirectory = ".";  // drive 0 of the sources
    std::string outputDirectory = ".";  // drive 0 of the files made
    // The source's own spelling, preferred to other spellings of its name
    // in the source directory (a source named by its path).
    std::string sourceName;
  };

  explicit PosixOs(Mode mode);
  PosixOs(Mode mode, Places places);
  ~PosixOs() override;
  PosixOs(const PosixOs&) = delete;
  PosixOs& operator=(const PosixOs&) = delete;

  // Makes `dir` the current directory; answers false when that fails.
  static bool ChangeDirectory(const std::string& dir);
  static bool IsDirectory(const std::string& path);
  // Opens /dev/null on each of standard input, output and error that is
  // closed, so that no file the program opens takes their place.
  static void OpenStandardDescriptors();

  // OsServices.
  void ConsoleOut(char c) override;
  void ConsoleText(std::string_view text) override;
  void FlushConsole() override;
  std::uint8_t ConsoleInEcho() override;
  std::uint8_t KeyRaw() override;
  void PrinterOut(char c) override;
  bool PrinterFailed() override;
  void DiagnosticText(std::string_view text) override;
  bool FileOpen(FileHandle& file) override;
  bool FileCreate(FileHandle& file) override;
  std::size_t FileReadNext(FileHandle& file, Record& buffer) override;
  bool FileWriteNext(FileHandle& file, const Record& buffer) override;
  bool FileClose(FileHandle& file) override;
  bool FileCommit(FileHandle& file) override;
  void FileDelete(FileHandle& file) override;
  std::string LastFileError() const override;
  bool FileOpenBeside(FileHandle& file, const FileHandle& base, std::string_view path) override;
  std::string HostFileName(const FileHandle& file, FilePlace place) const override;
  std::string DriveDirectoryName(std::uint8_t drive, FilePlace place) const override;
  std::string FileIdentity(const FileHandle& file) const override;
  std::string NamedFileIdentity(const FileHandle& file, FilePlace place) const override;
  std::string PrinterIdentity() const override;
  SystemClockValue SystemClock() override;
  std::uint64_t HashSeed() override;

  // Standard output and standard error, for the command line's own texts
  // (usage, version, errors before a host exists).
  static void WriteStandardOutput(std::string_view text);
  static void WriteStandardError(std::string_view text);

 protected:
  bool PollKeys() override;

 private:
  // Device and inode: what tells one file from another.
  using Identity = std::pair<std::uint64_t, std::uint64_t>;

  // One file of a handle; FileHandle::host is its index in files_.
  struct OpenFile {
    bool inUse = false;                // the slot belongs to a handle
    int fd = -1;                       // -1: closed (a made file waiting for its commit)
    bool writing = false;              // made by FileCreate
    bool failed = false;               // a read or write failed: nothing more succeeds
    std::string path;                  // as found on disk, from the current directory; a made file's place
    std::string temporary;             // a made file: where it is written until committed
    Identity identity;
    std::unique_ptr<std::uint8_t[]> buffer;  // kIoBlock bytes, as they come until used
    std::size_t bufferLength = 0;      // bytes read ahead, or bytes not yet written
    std::size_t bufferPosition = 0;    // reading: the next byte to deliver
    std::uint32_t nextRecord = 0;      // the record the data in hand goes on with
  };

  // What waiting for one byte of standard input gave, besides the byte.
  static constexpr int kInputEnded = -1;
  static constexpr int kInterrupted = -2;  // a signal, standing for Control-C
  static constexpr int kNothingYet = -3;

  OpenFile* Find(const FileHandle& file);
  const OpenFile* Find(const FileHandle& file) const;
  OpenFile& Attach(FileHandle& file, int fd, Identity identity, std::string path);
  bool OpenForReading(FileHandle& file, const std::string& path);
  bool Seek(OpenFile& open, std::uint32_t record);
  bool FlushWrites(OpenFile& open);
  bool CloseDescriptor(OpenFile& open);
  void Release(FileHandle& file);
  bool Failed();  // keeps errno for LastFileError; answers false
  // The entry of `directory` that matches `name` ignoring letter case:
  // the exact spelling if it exists, else the first in sorted order.
  std::optional<std::string> Match(const std::string& directory, const std::string& name) const;
  int ReadInputByte();
  int WaitForInputByte();
  std::uint8_t TakeKey(bool echo);
  void FlushPrinter();

  // Drive 0 of the sources or of the files made.
  const std::string& RootOf(FilePlace place) const {
    return place == FilePlace::kSource ? places_.sourceDirectory : places_.outputDirectory;
  }
  // The directory of a drive, if it exists; the path of the file a handle
  // names there (as found on disk when it exists).
  std::optional<std::string> DriveDirectory(std::uint8_t drive, FilePlace place) const;
  std::optional<std::string> ExistingPath(const FileHandle& file, FilePlace place) const;

  Mode mode_;
  Places places_;
  std::string console_;                     // not yet written to standard output
  std::string printer_;                     // not yet written to PRINTER.TXT
  int printerFd_ = -1;
  bool printerFailed_ = false;
  std::optional<std::uint8_t> pendingKey_;  // read by a poll, not yet taken
  std::optional<std::uint8_t> eraseKey_;    // the terminal's erase key, taken as Backspace
  bool inputEnded_ = false;                 // standard input is at its end
  std::vector<OpenFile> files_;
  std::uint32_t madeFiles_ = 0;             // for the names of made files
  int lastError_ = 0;                       // the errno of the last file operation that failed
  // The listings of the directories read so far, by identity: each name
  // in upper case and its first spelling in sorted order.
  mutable std::map<Identity, std::unordered_map<std::string, std::string>> listings_;
  struct SavedSignals;                      // the dispositions this host replaced
  std::unique_ptr<SavedSignals> savedSignals_;
};

}  // namespace trevanik
