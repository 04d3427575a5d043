// memory_os.cpp - an in-memory host: files on drives, scripted keys, captured console and printer
#include "os/memory_os.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace trevanik {

namespace {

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

MemoryOs::MemoryOs() = default;

void MemoryOs::AddFile(std::uint8_t drive, std::string_view hostName, std::string_view contents) {
  drives_[drive].files[std::string(hostName)] = std::string(contents);
}

void MemoryOs::SetDriveMissing(std::uint8_t drive) { drives_[drive].missing = true; }
void MemoryOs::SetDriveReadOnly(std::uint8_t drive) { drives_[drive].readOnly = true; }
void MemoryOs::SetDiskCapacity(std::size_t bytes) { capacity_ = bytes; }

void MemoryOs::TypeKeys(std::string_view keys) {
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
  if (d->second.files.count(std::string(hostName)) != 0) return std::string(hostName);
  for (const auto& entry : d->second.files) {
    if (SameNameIgnoringCase(entry.first, hostName)) return entry.first;
  }
  return std::nullopt;
}

std::string* MemoryOs::FindFile(std::uint8_t drive, std::string_view hostName) {
  const std::optional<std::string> name = StoredName(drive, hostName);
  if (!name) return nullptr;
  return &drives_[drive].files[*name];
}

const std::string* MemoryOs::FindFile(std::uint8_t drive, std::string_view hostName) const {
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
    if (number >= kDriveCount || drive.missing) continue;
    for (const auto& [name, contents] : drive.files) files[{number, name}] = contents;
  }
  return files;
}

std::size_t MemoryOs::OpenFiles() const {
  return static_cast<std::size_t>(
      std::count_if(open_.begin(), open_.end(), [](const OpenFile& f) { return f.inUse; }));
}

std::size_t MemoryOs::BytesStored() const {
  std::size_t total = 0;
  for (const auto& [number, drive] : drives_) {
    for (const auto& [name, contents] : drive.files) total += contents.size();
  }
  return total;
}

std::uint8_t MemoryOs::NextKey() {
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
  ++keyPolls_;
  const bool waiting = !keys_.empty() && keys_.front().afterPolls <= keyPolls_;
  quietPolls_ = waiting ? 0 : quietAfterLook_;
  return waiting;
}

std::uint8_t MemoryOs::KeyRaw() { return NextKey(); }

void MemoryOs::Attach(FileHandle& file, std::uint8_t drive, std::string name) {
  open_.push_back({drive, std::move(name), true});
  file.host = static_cast<int>(open_.size() - 1);
  file.record = 0;
}

bool MemoryOs::FileOpen(FileHandle& file) {
  const std::optional<std::string> name = StoredName(file.drive, HostNameOf(file));
  if (!name) return false;
  Attach(file, file.drive, *name);
  return true;
}

// The path is resolved by its names: "." stays, ".." goes up, the rest goes
// down; a drive's files are named by their paths from the drive's directory.
bool MemoryOs::FileOpenBeside(FileHandle& file, const FileHandle& base, std::string_view path) {
  if (base.host < 0 || !open_[static_cast<std::size_t>(base.host)].inUse || path.empty()) return false;
  const OpenFile& from = open_[static_cast<std::size_t>(base.host)];
  const bool absolute = path.front() == '/';
  const std::size_t slash = from.name.rfind('/');
  const std::string text =
      absolute || slash == std::string::npos ? std::string(path) : from.name.substr(0, slash + 1) + std::string(path);
  std::vector<std::string> names;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string name = text.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  std::string resolved = absolute ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) resolved += (i == 0 ? "" : "/") + names[i];
  const std::optional<std::string> stored = StoredName(from.drive, resolved);
  if (!stored) return false;
  Attach(file, from.drive, *stored);
  return true;
}

std::string MemoryOs::FileIdentity(const FileHandle& file) const {
  if (file.host < 0) return {};
  const OpenFile& open = open_[static_cast<std::size_t>(file.host)];
  return std::to_string(open.drive) + ':' + open.name;
}

bool MemoryOs::FileCreate(FileHandle& file) {
  const std::string host = HostNameOf(file);
  if (host.empty()) return false;
  Drive& d = drives_[file.drive];
  if (d.missing || d.readOnly) return false;
  const std::string name = StoredName(file.drive, host).value_or(host);
  d.files[name].clear();
  Attach(file, file.drive, name);
  return true;
}

std::size_t MemoryOs::FileReadNext(FileHandle& file, Record& buffer) {
  if (file.host < 0 || !open_[static_cast<std::size_t>(file.host)].inUse) return 0;
  const OpenFile& f = open_[static_cast<std::size_t>(file.host)];
  const std::string* contents = FindFile(f.drive, f.name);
  if (contents == nullptr) return 0;
  const std::size_t offset = static_cast<std::size_t>(file.record) * kRecordSize;
  if (offset >= contents->size()) return 0;
  const std::size_t n = std::min(kRecordSize, contents->size() - offset);
  buffer.fill(0);
  std::memcpy(buffer.data(), contents->data() + offset, n);
  ++file.record;
  return n;
}

bool MemoryOs::FileWriteNext(FileHandle& file, const Record& buffer) {
  if (file.host < 0 || !open_[static_cast<std::size_t>(file.host)].inUse) return false;
  const OpenFile& f = open_[static_cast<std::size_t>(file.host)];
  std::string* contents = FindFile(f.drive, f.name);
  if (contents == nullptr) return false;
  if (BytesStored() + kRecordSize > capacity_) return false;
  const std::size_t offset = static_cast<std::size_t>(file.record) * kRecordSize;
  if (contents->size() < offset + kRecordSize) contents->resize(offset + kRecordSize);
  std::memcpy(contents->data() + offset, buffer.data(), kRecordSize);
  ++file.record;
  return true;
}

bool MemoryOs::FileClose(FileHandle& file) {
  if (file.host < 0) return false;
  open_[static_cast<std::size_t>(file.host)].inUse = false;
  file.host = -1;
  return true;
}

void MemoryOs::FileDelete(FileHandle& file) {
  if (file.host >= 0) FileClose(file);
  const std::optional<std::string> name = StoredName(file.drive, HostNameOf(file));
  if (name) drives_[file.drive].files.erase(*name);
}

// Drive 0 is "./", the others their letter, as a POSIX host in its
// current directory shows them; files on drive 0 carry no directory.
std::string MemoryOs::HostFileName(const FileHandle& file, FilePlace place) const {
  std::string name;
  if (file.host >= 0) {
    name = open_[static_cast<std::size_t>(file.host)].name;
  } else {
    name = HostNameOf(file);
    if (name.empty()) return name;
    if (const std::optional<std::string> stored = StoredName(file.drive, name)) name = *stored;
  }
  return file.drive == 0 ? name : DriveDirectoryName(file.drive, place) + name;
}

std::string MemoryOs::DriveDirectoryName(std::uint8_t drive, FilePlace) const {
  return drive == 0 ? std::string("./") : std::string(1, static_cast<char>('A' + drive - 1)) + '/';
}

}  // namespace trevanik
