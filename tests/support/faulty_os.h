// faulty_os.h - a host over MemoryOs that fails, shortens or interrupts chosen calls
//
// Passes every call to the in-memory host, counting the file calls by kind,
// and at the chosen one fails a read or a write, shortens a read (as a file
// cut short by another program would be), fills the disk, fails the making
// or the commit of an output, or delivers a signal that stands for
// Control-C. A hook may change the host's files after each close.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os/memory_os.h"

namespace trevanik::testing {

class FaultyOs final : public OsServices {
 public:
  enum class Fault : std::uint8_t {
    kNone,
    kFailRead,    // the chosen read answers kReadFailed ("Input/output error")
    kShortRead,   // the chosen read delivers fewer bytes, as at the end of the data
    kFailWrite,   // the chosen write fails ("Input/output error")
    kFillDisk,    // from the chosen write on, the disk holds nothing more
    kFailCreate,  // the chosen output cannot be made
    kFailCommit,  // the chosen output cannot be put in place
    kSignal,      // a signal arrives at the chosen file call of any kind
  };
  // The calls a fault counts: it strikes the `call`th of them.
  enum class Counted : std::uint8_t { kRead, kWrite, kCreate, kCommit, kAny };
  static constexpr Counted CountedBy(Fault fault) {
    switch (fault) {
      case Fault::kFailRead:
      case Fault::kShortRead: return Counted::kRead;
      case Fault::kFailWrite:
      case Fault::kFillDisk: return Counted::kWrite;
      case Fault::kFailCreate: return Counted::kCreate;
      case Fault::kFailCommit: return Counted::kCommit;
      default: return Counted::kAny;
    }
  }

  explicit FaultyOs(MemoryOs& inner) : inner_(inner) { signal_ = inner.SignalFlag(); }

  // The fault, at the `call`th call of its kind (1-based).
  void Inject(Fault fault, std::uint64_t call) {
    fault_ = fault;
    at_ = call;
  }
  // Whether the fault was met (the run reached the chosen call).
  bool Injected() const { return injected_; }
  // How many calls the run made that `fault` counts.
  std::uint64_t Calls(Fault fault) const { return calls_[static_cast<std::size_t>(CountedBy(fault))]; }
  using CloseHook = std::function<void(MemoryOs& host, const FileHandle& closed)>;
  void AfterClose(CloseHook hook) { afterClose_ = std::move(hook); }
  MemoryOs& Inner() { return inner_; }

  // OsServices: the inner host's, but for the faults.
  void ConsoleOut(char c) override { inner_.ConsoleOut(c); }
  void ConsoleText(std::string_view text) override { inner_.ConsoleText(text); }
  void FlushConsole() override { inner_.FlushConsole(); }
  std::uint8_t ConsoleInEcho() override { return inner_.ConsoleInEcho(); }
  std::uint8_t KeyRaw() override { return inner_.KeyRaw(); }
  void PrinterOut(char c) override { inner_.PrinterOut(c); }
  bool PrinterFailed() override { return inner_.PrinterFailed(); }
  void DiagnosticText(std::string_view text) override { inner_.DiagnosticText(text); }
  bool FileOpen(FileHandle& file) override;
  bool FileCreate(FileHandle& file) override;
  std::size_t FileReadNext(FileHandle& file, Record& buffer) override;
  bool FileWriteNext(FileHandle& file, const Record& buffer) override;
  bool FileClose(FileHandle& file) override;
  bool FileCommit(FileHandle& file) override;
  void FileDelete(FileHandle& file) override;
  std::string LastFileError() const override { return failed_ ? std::string(kFailure) : inner_.LastFileError(); }
  bool FileOpenBeside(FileHandle& file, const FileHandle& base, std::string_view path) override;
  std::string HostFileName(const FileHandle& file, FilePlace place) const override {
    return inner_.HostFileName(file, place);
  }
  std::string DriveDirectoryName(std::uint8_t drive, FilePlace place) const override {
    return inner_.DriveDirectoryName(drive, place);
  }
  std::string FileIdentity(const FileHandle& file) const override { return inner_.FileIdentity(file); }
  std::string NamedFileIdentity(const FileHandle& file, FilePlace place) const override {
    return inner_.NamedFileIdentity(file, place);
  }
  std::string PrinterIdentity() const override { return inner_.PrinterIdentity(); }
  SystemClockValue SystemClock() override { return inner_.SystemClock(); }
  std::uint64_t HashSeed() override { return inner_.HashSeed(); }

  static constexpr std::string_view kFailure = "Input/output error";

 protected:
  bool PollKeys() override { return inner_.KeyWaiting(); }

 private:
  // Counts a call of `kind` (and one of any kind); answers whether the
  // fault strikes it. A signal is delivered here.
  bool Strikes(Counted kind);

  MemoryOs& inner_;
  Fault fault_ = Fault::kNone;
  std::uint64_t at_ = 0;
  bool injected_ = false;
  bool failed_ = false;  // the last file call failed by a fault
  std::array<std::uint64_t, 5> calls_{};  // by Counted
  CloseHook afterClose_;
};

}  // namespace trevanik::testing
