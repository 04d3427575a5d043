// output_file.cpp - an output file the assembler makes, through the 128-character output record
#include "output/output_file.h"

#include <algorithm>
#include <cstring>

#include "core/chars.h"

namespace trevanik {

// A failed create leaves the state at kNone, so Commit and Discard then have nothing to act on.
bool OutputFile::Create(OsServices& os, const FileHandle& name) {
  os_ = &os;
  handle_ = name;
  state_ = State::kNone;
  fill_ = 0;
  failed_ = !os.FileCreate(handle_);
  if (failed_) return false;
  state_ = State::kOpen;
  return true;
}

void OutputFile::WriteRecord() {
  if (!os_->FileWriteNext(handle_, record_)) failed_ = true;
  // Emptied even after a failed write, so fill_ stays below kRecordSize between calls.
  fill_ = 0;
}

void OutputFile::Append(char c) {
  if (failed_) return;
  record_[fill_++] = static_cast<std::uint8_t>(c);
  if (fill_ == kRecordSize) WriteRecord();
}

void OutputFile::AppendText(std::string_view text) {
  while (!text.empty() && !failed_) {
    // With 120 characters stored and 20 to add, 8 complete the record and 12 start the next.
    const std::size_t n = std::min(text.size(), kRecordSize - fill_);
    std::memcpy(record_.data() + fill_, text.data(), n);
    fill_ += n;
    text.remove_prefix(n);
    if (fill_ == kRecordSize) WriteRecord();
  }
}

void OutputFile::Finish() {
  if (failed_) return;  // the file stays open, to be discarded
  // fill_ is below 128 here, so the first mark fits; an empty record becomes 128 marks.
  do {
    record_[fill_++] = kEndOfFileMark;
  } while (fill_ < kRecordSize);
  WriteRecord();
  if (failed_) return;
  state_ = State::kFinished;
  if (!os_->FileClose(handle_)) failed_ = true;
}

bool OutputFile::Commit() {
  if (state_ == State::kNone) return true;
  // Cleared before the outcome is known, so a later Discard leaves the file alone.
  state_ = State::kNone;
  failed_ = !os_->FileCommit(handle_);
  return !failed_;
}

void OutputFile::Discard() {
  if (state_ == State::kNone) return;
  os_->FileDelete(handle_);
  state_ = State::kNone;
}

}  // namespace trevanik
