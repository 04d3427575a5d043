// line_results.cpp - what a run of pass 2 made of every line, kept so that pass 3 can list it without assembling again
#include "assembly/line_results.h"

namespace trevanik {

void LineResults::Start(std::size_t lines, std::size_t bytes) {
  lines_.clear();
  bytes_.clear();
  faults_.clear();
  includes_ = 0;
  finished_ = false;
  // Both counts come from pass 1; exactly the bound still fits, one more gives up recording for
  // the run.
  overflowed_ = lines > kMostLineResults || bytes > kMostLineResultBytes;  // beyond the bound: none kept
  if (overflowed_) {
    Release();
  } else {
    lines_.reserve(lines);
    bytes_.reserve(bytes);
  }
  faultyEnd_ = 0;
  Rewind();
}

// Raising overflowed_ turns later Add and AddFault calls into no-ops until the next Start.
void LineResults::Release() {
  lines_ = {};
  bytes_ = {};
  faults_ = {};
  overflowed_ = true;
}

void LineResults::Add(const FinishedLine& line) {
  if (overflowed_) return;
  // Tested before anything is appended, so a line is never half recorded; one line too many drops
  // the whole record.
  if (lines_.size() == kMostLineResults || bytes_.size() + line.bytes.size() > kMostLineResultBytes) {
    Release();
    return;
  }
  LineResult result;
  result.address = line.address;
  result.byteCount = static_cast<std::uint16_t>(line.bytes.size());
  result.letter = line.letter;
  if (line.noStatement) result.marks |= line_mark::kNoStatement;
  if (line.recordBreak) result.marks |= line_mark::kRecordBreak;
  if (line.end) result.marks |= line_mark::kEnd;
  if (line.listed) result.marks |= line_mark::kListed;
  lines_.push_back(result);
  // Taken after the push, so it is one past the last faulty line: a fault at index 2 gives 3.
  if (line.letter != ErrorLetter::kNone) faultyEnd_ = lines_.size();
  bytes_.insert(bytes_.end(), line.bytes.begin(), line.bytes.end());
}

// A fault carries no line number, so it must follow the Add of its faulty line, once each, in line
// order.
void LineResults::AddFault(LineSpan span, std::string_view detail) {
  if (!overflowed_) faults_.push_back({span, std::string(detail)});
}

void LineResults::Finish(std::uint32_t includes) {
  includes_ = includes;
  finished_ = true;
}

void LineResults::Rewind() {
  next_ = 0;
  nextByte_ = 0;
  nextFault_ = 0;
}

FinishedLine LineResults::Next() {
  const LineResult& result = lines_[next_++];
  FinishedLine line;
  line.address = result.address;
  // Lines share one byte pool: counts 3, 0 and 2 start at offsets 0, 3 and 3. The view is valid
  // only while bytes_ stays unchanged.
  line.bytes = {bytes_.data() + nextByte_, result.byteCount};
  nextByte_ += result.byteCount;
  line.letter = result.letter;
  line.noStatement = (result.marks & line_mark::kNoStatement) != 0;
  line.recordBreak = (result.marks & line_mark::kRecordBreak) != 0;
  line.end = (result.marks & line_mark::kEnd) != 0;
  line.listed = (result.marks & line_mark::kListed) != 0;
  if (line.letter != ErrorLetter::kNone) ++nextFault_;
  return line;
}

}  // namespace trevanik
