// memory_os.h - an in-memory host: files on drives, scripted keys, captured console and printer
//
// Used by the tests and fuzzers to run whole assemblies in one process. It
// keeps the POSIX host's rules: a made file is stored under a hidden name
// (".PROG.HEX.1") beside its name until committed, so that it takes room
// on the disk and a failed run leaves the old file in place.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/os_services.h"

namespace trevanik {

class MemoryOs final : public OsServices {
 public:
  MemoryOs();

  // Setting up the host.
  void AddFile(std::uint8_t drive, std::string_view hostName, std::string_view contents);
  void SetDriveMissing(std::uint8_t drive);   // the drive's directory does not exist
  void SetDriveReadOnly(std::uint8_t drive);  // files there cannot be created
  void SetDiskCapacity(std::size_t bytes);    // writes beyond this many bytes fail
  // A signal that stands for Control-C arrives now (see SignalArrived). A
  // host that passes calls on to this one looks at the same flag.
  void RaiseSignal() { signalFlag_ = 1; }
  const volatile std::sig_atomic_t* SignalFlag() const { return &signalFlag_; }
  void SetHashSeed(std::uint64_t seed) { hashSeed_ = seed; }
  void SetPrinterFailing() { printerFailing_ = true; }  // printer output is lost
  // Keys typed before the run, in order (for the dialogue and later polls).
  void TypeKeys(std::string_view keys);
  // A key that becomes waiting once KeyWaiting has been asked `polls` times.
  void PressKeyAfterPolls(std::uint64_t polls, std::uint8_t key);
  void SetDateTime(SystemDateValue date, SystemTimeValue time);
  // Makes the host look at its keys only every `quiet` + 1 KeyWaiting
  // calls, as a terminal host does; KeyPolls then counts the looks.
  void SetQuietPolls(std::uint32_t quiet) { quietAfterLook_ = quiet; }

  // The name of the file `path` names beside the file named `base` (both
  // named from the drive's directory; a path from the root keeps its '/').
  static std::string PathBeside(std::string_view base, std::string_view path);

  // What the run left behind.
  std::optional<std::string> FileContents(std::uint8_t drive, std::string_view hostName) const;
  std::vector<std::string> FileNames(std::uint8_t drive) const;
  // Every file on drives 0 to 15: (drive, name) -> contents.
  using FileSnapshot = std::map<std::pair<int, std::string>, std::string>;
  FileSnapshot AllFiles() const;
  const std::string& Console() const { return console_; }
  const std::string& Printer() const { return printer_; }
  const std::string& Diagnostics() const { return diagnostics_; }
  std::uint64_t KeyPolls() const { return keyPolls_; }
  std::size_t OpenFiles() const;

  // OsServices: console, printer and diagnostics are kept in strings.
  void ConsoleOut(char c) override { console_ += c; }
  void ConsoleText(std::string_view text) override { console_ += text; }
  void FlushConsole() override {}
  void PrinterOut(char c) override {
    if (!printerFailing_) printer_ += c;
  }
  bool PrinterFailed() override { return printerFailing_; }
  void DiagnosticText(std::string_view text) override { diagnostics_ += text; }
  std::uint8_t ConsoleInEcho() override;
  std::uint8_t KeyRaw() override;
  // Files live in the drives' maps; a handle's host number indexes open_.
  bool FileOpen(FileHandle& file) override;
  bool FileCreate(FileHandle& file) override;
  // Writes fail once the disk capacity is reached.
  std::size_t FileReadNext(FileHandle& file, Record& buffer) override;
  bool FileWriteNext(FileHandle& file, const Record& buffer) override;
  bool FileClose(FileHandle& file) override;
  bool FileCommit(FileHandle& file) override;
  void FileDelete(FileHandle& file) override;
  std::string LastFileError() const override { return lastError_; }
  bool FileOpenBeside(FileHandle& file, const FileHandle& base, std::string_view path) override;
  std::string HostFileName(const FileHandle& file, FilePlace place) const override;
  std::string DriveDirectoryName(std::uint8_t drive, FilePlace place) const override;
  std::string FileIdentity(const FileHandle& file) const override;
  std::string NamedFileIdentity(const FileHandle& file, FilePlace place) const override;
  std::string PrinterIdentity() const override { return {}; }  // the printer is no file here
  SystemClockValue SystemClock() override {
    ++clockReadings_;
    return {date_, time_};
  }
  std::uint32_t ClockReadings() const { return clockReadings_; }
  std::uint64_t HashSeed() override { return hashSeed_; }

 protected:
  bool PollKeys() override;

 private:
  struct Drive {
    bool missing = false;
    bool readOnly = false;
    std::map<std::string, std::string> files;  // host name -> contents
  };
  struct Key {
    std::uint64_t afterPolls;
    std::uint8_t code;
  };
  struct OpenFile {
    std::uint8_t drive;
    std::string name;       // the file read or written; a made file's hidden name
    bool inUse;
    bool open = true;       // false: a made file closed, waiting for its commit
    std::string place;      // a made file: the name it takes when committed
  };

  std::optional<std::string> StoredName(std::uint8_t drive, std::string_view hostName) const;
  OpenFile& Attach(FileHandle& file, std::uint8_t drive, std::string name);
  OpenFile* Find(const FileHandle& file);
  const OpenFile* Find(const FileHandle& file) const;
  bool BeingMade(std::uint8_t drive, const std::string& name) const;
  bool Fail(std::string_view why);
  std::string* FindFile(std::uint8_t drive, std::string_view hostName);
  const std::string* FindFile(std::uint8_t drive, std::string_view hostName) const;
  std::uint8_t NextKey();
  std::size_t BytesStored() const;

  std::map<std::uint8_t, Drive> drives_;
  std::vector<OpenFile> open_;
  std::uint32_t madeFiles_ = 0;
  std::string lastError_;
  volatile std::sig_atomic_t signalFlag_ = 0;
  std::uint64_t hashSeed_ = 0x5EED8051;
  std::deque<Key> keys_;
  std::uint64_t keyPolls_ = 0;
  std::uint32_t quietAfterLook_ = 0;
  std::size_t capacity_ = static_cast<std::size_t>(-1);
  std::string console_;
  std::string printer_;
  bool printerFailing_ = false;
  std::string diagnostics_;
  SystemDateValue date_{1987, 3, 5};
  SystemTimeValue time_{9, 4, 7};
  std::uint32_t clockReadings_ = 0;
};

}  // namespace trevanik
