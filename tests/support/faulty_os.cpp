// faulty_os.cpp - a host over MemoryOs that fails, shortens or interrupts chosen calls
#include "support/faulty_os.h"

#include <algorithm>

namespace trevanik::testing {

// Call this exactly once per host call, since it does the counting. A signal is timed by the count
// of calls of every kind, other faults by the count of their own kind: a read fault with at_ 2
// strikes the second read, however many other calls come between.
bool FaultyOs::Strikes(Counted kind) {
  failed_ = false;
  const std::uint64_t any = ++calls_[static_cast<std::size_t>(Counted::kAny)];
  if (fault_ == Fault::kSignal && any == at_) {
    injected_ = true;
    // The signal is raised before the host call itself, which then goes ahead, as a signal never
    // makes Strikes return true.
    inner_.RaiseSignal();
  }
  if (kind == Counted::kAny) return false;
  const std::uint64_t call = ++calls_[static_cast<std::size_t>(kind)];
  const bool strikes = fault_ != Fault::kSignal && CountedBy(fault_) == kind && call == at_;
  injected_ = injected_ || strikes;
  return strikes;
}

bool FaultyOs::FileOpen(FileHandle& file) {
  Strikes(Counted::kAny);
  return inner_.FileOpen(file);
}

bool FaultyOs::FileOpenBeside(FileHandle& file, const FileHandle& base, std::string_view path) {
  Strikes(Counted::kAny);
  return inner_.FileOpenBeside(file, base, path);
}

bool FaultyOs::FileCreate(FileHandle& file) {
  if (Strikes(Counted::kCreate)) {
    failed_ = true;
    return false;
  }
  return inner_.FileCreate(file);
}

std::size_t FaultyOs::FileReadNext(FileHandle& file, Record& buffer) {
  const bool strikes = Strikes(Counted::kRead);
  if (strikes && fault_ == Fault::kFailRead) {
    failed_ = true;
    return kReadFailed;
  }
  const std::size_t n = inner_.FileReadNext(file, buffer);
  if (!strikes) return n;
  if (n == kReadFailed || n == 0) {  // kShortRead of nothing: no fault
    injected_ = false;
    return n;
  }
  // Of 5 bytes 2 are kept, and of 1 byte none, which looks like the end of the file. The rest is
  // zeroed so that the caller cannot use the lost bytes.
  const std::size_t kept = n / 2;
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(kept), buffer.end(), 0);
  return kept;
}

bool FaultyOs::FileWriteNext(FileHandle& file, const Record& buffer) {
  if (Strikes(Counted::kWrite)) {
    if (fault_ == Fault::kFillDisk) {
      // The write is still passed on, so the full disk is met inside the inner host.
      inner_.SetDiskCapacity(0);
    } else {
      failed_ = true;
      return false;
    }
  }
  return inner_.FileWriteNext(file, buffer);
}

bool FaultyOs::FileClose(FileHandle& file) {
  Strikes(Counted::kAny);
  // Copied first because FileClose may change the handle, and the hook needs it as it was.
  const FileHandle closed = file;
  const bool result = inner_.FileClose(file);
  if (afterClose_) afterClose_(inner_, closed);
  return result;
}

bool FaultyOs::FileCommit(FileHandle& file) {
  if (Strikes(Counted::kCommit)) {
    inner_.FileDelete(file);  // the made file goes, as a host whose rename failed discards it
    failed_ = true;
    return false;
  }
  return inner_.FileCommit(file);
}

void FaultyOs::FileDelete(FileHandle& file) {
  Strikes(Counted::kAny);
  inner_.FileDelete(file);
}

}  // namespace trevanik::testing
