// memory_os.cpp - an in-memory host: files on drives, scripted keys, captured console and printer
#include "os/memory_os.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace trevanik {

namespace {

// Stands in for a host's files, keys and console, all kept in memory. Files live in drives_ under
// their names; a handle's host number is an index into open_, which Attach fills and Find checks.
// A file being made is written under a hidden name, with its final name in `place`, until
// FileCommit moves it there or FileDelete drops it. Names are looked up by StoredName, which falls
// back on this comparison: letters match in either case, other characters only themselves.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y && !(std::isalpha(x) && std::toupper(x) == std::toupper(y))) return false;
  }
  return true;
}

}  // namespace

MemoryOs::MemoryOs() { signal_ = &signalFlag_; }

void MemoryOs::AddFile(std::uint8_t drive, std::string_view hostName, std::string_view contents) {
  // Replaces a file of exactly this name; names that differ only in case stay two files. The
  // capacity is not looked at here, only when records are written.
  drives_[drive].files[std::string(hostName)] = std::string(contents);
}

void MemoryOs::SetDriveMissing(std::uint8_t drive) { drives_[drive].missing = true; }
void MemoryOs::SetDriveReadOnly(std::uint8_t drive) { drives_[drive].readOnly = true; }
void MemoryOs::SetDiskCapacity(std::size_t bytes) { capacity_ = bytes; }

void MemoryOs::TypeKeys(std::string_view keys) {
  // A poll count of 0 makes these keys ready at the first poll that finds them in front.
  for (char c : keys) keys_.push_back({0, static_cast<std::uint8_t>(c)});
}

void MemoryOs::PressKeyAfterPolls(std::uint64_t polls, std::uint8_t key) {
  keys_.push_back({polls, key});
}

void MemoryOs::SetDateTime(SystemDateValue date, SystemTimeValue time) {
  date_ = date;
  time_ = time;
}

std::optional<std::string> MemoryOs::StoredName(std::uint8_t drive, std::string_view hostName) const {
  if (hostName.empty()) return std::nullopt;
  auto d = drives_.find(drive);
  if (d == drives_.end() || d->second.missing) return std::nullopt;
  // The exact name goes first: with both "A.ASM" and "a.asm" stored, each must find itself and not
  // the other.
  if (d->second.files.count(std::string(hostName)) != 0) return std::string(hostName);
  for (const auto& entry : d->second.files) {
    if (SameNameIgnoringCase(entry.first, hostName)) return entry.first;
  }
  return std::nullopt;
}

std::string* MemoryOs::FindFile(std::uint8_t drive, std::string_view hostName) {
  const std::optional<std::string> name = StoredName(drive, hostName);
  if (!name) return nullptr;
  // StoredName has found both the drive and the name, so the lookups here add no entry.
  return &drives_[drive].files[*name];
}

const std::string* MemoryOs::FindFile(std::uint8_t drive, std::string_view hostName) const {
  // The cast is sound because the other overload changes nothing: it looks up only entries that
  // exist.
  return const_cast<MemoryOs*>(this)->FindFile(drive, hostName);
}

std::optional<std::string> MemoryOs::FileContents(std::uint8_t drive, std::string_view hostName) const {
  const std::string* contents = FindFile(drive, hostName);
  if (contents == nullptr) return std::nullopt;
  return *contents;
}

std::vector<std::string> MemoryOs::FileNames(std::uint8_t drive) const {
  std::vector<std::string> names;
  auto d = drives_.find(drive);
  if (d == drives_.end()) return names;
  for (const auto& entry : d->second.files) names.push_back(entry.first);
  return names;
}

MemoryOs::FileSnapshot MemoryOs::AllFiles() const {
  FileSnapshot files;
  for (const auto& [number, drive] : drives_) {
    // Files being made are in the snapshot too, under their hidden names.
    if (number >= kDriveCount || drive.missing) continue;
    for (const auto& [name, contents] : drive.files) files[{number, name}] = contents;
  }
  return files;
}

// Made files waiting for their commit count as open.
std::size_t MemoryOs::OpenFiles() const {
  return static_cast<std::size_t>(
      std::count_if(open_.begin(), open_.end(), [](const OpenFile& f) { return f.inUse; }));
}

// Counts hidden files as well, so a file and its coming replacement both take up room until the
// commit.
std::size_t MemoryOs::BytesStored() const {
  std::size_t total = 0;
  for (const auto& [number, drive] : drives_) {
    for (const auto& [name, contents] : drive.files) total += contents.size();
  }
  return total;
}

// While a signal stands, a wait for a key ends with Control-C.
std::uint8_t MemoryOs::NextKey() {
  // The signal goes before the script and uses up no key: the queued keys are still there
  // afterwards.
  if (signalFlag_ != 0) return kControlC;
  // With the script at its end, each further wait gets a carriage return, so the program does not
  // hang. The poll counts play no part in a wait; they only hold keys back from PollKeys.
  if (keys_.empty()) return kCarriageReturn;
  const std::uint8_t code = keys_.front().code;
  keys_.pop_front();
  return code == kLineFeed ? kCarriageReturn : code;
}

std::uint8_t MemoryOs::ConsoleInEcho() {
  const std::uint8_t c = NextKey();
  if (c != kControlC) console_ += static_cast<char>(c);
  return c;
}

// Unless SetQuietPolls says otherwise, every KeyWaiting call comes here.
bool MemoryOs::PollKeys() {
  // Counted before the comparison, and over all polls so far, not from when the key came to the
  // front: a key set for 3 polls shows at the third.
  ++keyPolls_;
  const bool waiting = !keys_.empty() && keys_.front().afterPolls <= keyPolls_;
  quietPolls_ = waiting ? 0 : quietAfterLook_;
  return waiting;
}

std::uint8_t MemoryOs::KeyRaw() { return NextKey(); }

// Returns false so that a caller can note the reason and fail in one statement.
bool MemoryOs::Fail(std::string_view why) {
  lastError_ = why;
  return false;
}

// Adds a new slot for each opened file and leaves used ones alone, so the index in a handle keeps
// meaning the same file. FileCreate uses the returned slot to set `place`.
MemoryOs::OpenFile& MemoryOs::Attach(FileHandle& file, std::uint8_t drive, std::string name) {
  open_.push_back({drive, std::move(name), true, true, {}});
  file.host = static_cast<int>(open_.size() - 1);
  file.record = 0;
  return open_.back();
}

MemoryOs::OpenFile* MemoryOs::Find(const FileHandle& file) {
  if (file.host < 0 || static_cast<std::size_t>(file.host) >= open_.size()) return nullptr;
  OpenFile& open = open_[static_cast<std::size_t>(file.host)];
  // A copy of a handle whose file was closed still carries the old index; inUse tells that the
  // slot is done with.
  return open.inUse ? &open : nullptr;
}

const MemoryOs::OpenFile* MemoryOs::Find(const FileHandle& file) const {
  return const_cast<MemoryOs*>(this)->Find(file);
}

// Whether the stored file is one a handle is making (never opened to read).
bool MemoryOs::BeingMade(std::uint8_t drive, const std::string& name) const {
  return std::any_of(open_.begin(), open_.end(), [&](const OpenFile& f) {
    // A filled `place` is what marks a made file; for files opened to read it is empty.
    return f.inUse && !f.place.empty() && f.drive == drive && f.name == name;
  });
}

bool MemoryOs::FileOpen(FileHandle& file) {
  const std::optional<std::string> name = StoredName(file.drive, HostNameOf(file));
  if (!name || BeingMade(file.drive, *name)) return Fail("No such file or directory");
  Attach(file, file.drive, *name);
  return true;
}

// The path is resolved by its names: "." stays, ".." goes up, the rest goes
// down; a drive's files are named by their paths from the drive's directory.
std::string MemoryOs::PathBeside(std::string_view base, std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  const std::size_t slash = base.rfind('/');
  // For base "src/main.asm" and path "../inc/a.h" the text is "src/../inc/a.h". The names grow to
  // [src], fall back to [] at "..", then become [inc, a.h], which gives "inc/a.h".
  const std::string text = absolute || slash == std::string_view::npos
                               ? std::string(path)
                               : std::string(base.substr(0, slash + 1)) + std::string(path);
  std::vector<std::string> names;
  // Runs once more when start equals the size, for the empty name after a final slash, which is
  // dropped like that of a double slash.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string name = text.substr(start, end - start);
    if (name == "..") {
      // A ".." at the top has nothing to remove and is passed over, so the path cannot leave the
      // drive.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string resolved = absolute ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) resolved += (i == 0 ? "" : "/") + names[i];
  return resolved;
}

bool MemoryOs::FileOpenBeside(FileHandle& file, const FileHandle& base, std::string_view path) {
  const OpenFile* from = Find(base);
  if (from == nullptr || path.empty()) return Fail("No such file or directory");
  // The drive comes from the base file; the one in `file` is not looked at.
  const std::uint8_t drive = from->drive;
  const std::optional<std::string> stored = StoredName(drive, PathBeside(from->name, path));
  if (!stored || BeingMade(drive, *stored)) return Fail("No such file or directory");
  Attach(file, drive, *stored);
  return true;
}

// Has the same form as NamedFileIdentity, such as "1:MAIN.ASM", so that the two can be compared.
// It uses the stored name, so spellings in another case give the same identity. A file being made
// has that of its hidden name.
std::string MemoryOs::FileIdentity(const FileHandle& file) const {
  const OpenFile* open = Find(file);
  if (open == nullptr) return {};
  return std::to_string(open->drive) + ':' + open->name;
}

std::string MemoryOs::NamedFileIdentity(const FileHandle& file, FilePlace) const {
  const std::optional<std::string> name = StoredName(file.drive, HostNameOf(file));
  return name ? std::to_string(file.drive) + ':' + *name : std::string();
}

bool MemoryOs::FileCreate(FileHandle& file) {
  const std::string host = HostNameOf(file);
  if (host.empty()) return Fail("No such file or directory");
  Drive& d = drives_[file.drive];
  if (d.missing) return Fail("No such file or directory");
  if (d.readOnly) return Fail("Read-only file system");
  // Takes over the spelling of a file already there: making "out.hex" beside a stored "OUT.HEX"
  // will replace that file, not add a second one.
  const std::string place = StoredName(file.drive, host).value_or(host);
  // The first file made, for "OUT.HEX", is ".OUT.HEX.1". The running number keeps two makings of
  // the same file apart, and the old contents stay readable until the commit.
  const std::string hidden = "." + place + "." + std::to_string(++madeFiles_);
  d.files[hidden].clear();
  Attach(file, file.drive, hidden).place = place;
  return true;
}

std::size_t MemoryOs::FileReadNext(FileHandle& file, Record& buffer) {
  const OpenFile* f = Find(file);
  // A made file can be written but not read; for an opened one it is the reverse, as FileWriteNext
  // checks.
  if (f == nullptr || !f->open || !f->place.empty()) {
    Fail("Bad file descriptor");
    return kReadFailed;
  }
  const std::string* contents = FindFile(f->drive, f->name);
  if (contents == nullptr) return 0;  // removed while open: no data left
  const std::size_t offset = static_cast<std::size_t>(file.record) * kRecordSize;
  if (offset >= contents->size()) return 0;
  const std::size_t n = std::min(kRecordSize, contents->size() - offset);
  // The last record may be short: its tail is then zeros, and the answer is the count of real
  // bytes. The record number moves on only after data was read, so reading at the end keeps
  // answering 0.
  buffer.fill(0);
  std::memcpy(buffer.data(), contents->data() + offset, n);
  ++file.record;
  return n;
}

bool MemoryOs::FileWriteNext(FileHandle& file, const Record& buffer) {
  const OpenFile* f = Find(file);
  if (f == nullptr || !f->open || f->place.empty()) return Fail("Bad file descriptor");
  std::string* contents = FindFile(f->drive, f->name);
  if (contents == nullptr) return Fail("No such file or directory");
  // Room for a whole record is asked for even when one is overwritten. The check comes before the
  // resize, so a refused write leaves the file as it was.
  if (BytesStored() + kRecordSize > capacity_) return Fail("No space left on device");
  const std::size_t offset = static_cast<std::size_t>(file.record) * kRecordSize;
  // Writing past the end fills the gap with zeros.
  if (contents->size() < offset + kRecordSize) contents->resize(offset + kRecordSize);
  std::memcpy(contents->data() + offset, buffer.data(), kRecordSize);
  ++file.record;
  return true;
}

// A made file stays under its hidden name until committed.
bool MemoryOs::FileClose(FileHandle& file) {
  OpenFile* f = Find(file);
  // Marks the handle as closed, so that an old index does not stay in it.
  if (f == nullptr) file.host = -1;
  if (f == nullptr || !f->open) return Fail("Bad file descriptor");  // nothing open, or a made file closed already
  if (f->place.empty()) {
    f->inUse = false;
    file.host = -1;
  } else {
    // The slot and the handle's index stay, because FileCommit and FileDelete still need them;
    // only reading and writing end here.
    f->open = false;
  }
  return true;
}

bool MemoryOs::FileCommit(FileHandle& file) {
  OpenFile* f = Find(file);
  if (f == nullptr || f->place.empty()) return Fail("Bad file descriptor");
  Drive& d = drives_[f->drive];
  // The contents move before the hidden name is erased. A file already at `place` is replaced here
  // and not earlier.
  d.files[f->place] = std::move(d.files[f->name]);
  d.files.erase(f->name);
  f->inUse = false;
  file.host = -1;
  return true;
}

void MemoryOs::FileDelete(FileHandle& file) {
  // Through an open handle the slot decides what goes: dropping a made file leaves an older one at
  // its `place` untouched. Without one, the name decides, and a name not found is no error.
  if (OpenFile* f = Find(file)) {
    drives_[f->drive].files.erase(f->name);  // a made file's hidden one, or the file itself
    f->inUse = false;
    file.host = -1;
    return;
  }
  const std::optional<std::string> name = StoredName(file.drive, HostNameOf(file));
  if (name) drives_[file.drive].files.erase(*name);
}

// Drive 0 is "./", the others their letter, as a POSIX host in its
// current directory shows them; files on drive 0 carry no directory.
std::string MemoryOs::HostFileName(const FileHandle& file, FilePlace place) const {
  std::string name;
  if (const OpenFile* open = Find(file)) {
    // Shows a made file by the name it will get, not the hidden one.
    name = open->place.empty() ? open->name : open->place;
  } else {
    name = HostNameOf(file);
    if (name.empty()) return name;
    if (const std::optional<std::string> stored = StoredName(file.drive, name)) name = *stored;
  }
  return file.drive == 0 ? name : DriveDirectoryName(file.drive, place) + name;
}

std::string MemoryOs::DriveDirectoryName(std::uint8_t drive, FilePlace) const {
  // Drive 1 is 'A' + 1 - 1, so "A/"; drive 2 is "B/".
  return drive == 0 ? std::string("./") : std::string(1, static_cast<char>('A' + drive - 1)) + '/';
}

}  // namespace trevanik
