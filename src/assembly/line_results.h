// line_results.h - what a run of pass 2 made of every line, kept so that pass 3 can list it without assembling again
//
// Pass 3 assembles every line as the last run of pass 2 did when that run
// ended with the symbol state it began with, the source gives pass 3 the
// same records (which the end of pass 3 checks), and no file was included:
// a line's result depends on nothing else. Then pass 3 takes each line's
// address, bytes and letter from here and only reads the source for the
// text it lists. The records have a bound: beyond it, pass 3 assembles
// again, and a line costs no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_letter.h"
#include "core/line_record.h"

namespace trevanik {

// One line, as the output writers took it: 6 bytes, its object bytes apart.
struct LineResult {
  std::uint16_t address = 0;
  std::uint16_t byteCount = 0;
  ErrorLetter letter = ErrorLetter::kNone;
  std::uint8_t marks = 0;  // line_mark bits
};
static_assert(sizeof(LineResult) == 6, "the benchmark's memory check counts 6 bytes a line");

namespace line_mark {
inline constexpr std::uint8_t kNoStatement = 0x01;
inline constexpr std::uint8_t kRecordBreak = 0x02;
inline constexpr std::uint8_t kEnd = 0x04;
inline constexpr std::uint8_t kListed = 0x08;
}  // namespace line_mark

// Lines and object bytes kept at most: 24 MiB and 4 MiB.
inline constexpr std::size_t kMostLineResults = std::size_t{1} << 22;
inline constexpr std::size_t kMostLineResultBytes = std::size_t{1} << 22;

class LineResults {
 public:
  // Forgets the lines of the run before, keeping room for `lines` lines
  // and `bytes` object bytes; none are kept when they are beyond the bound.
  void Start(std::size_t lines, std::size_t bytes);
  // Keeps the line, unless the bound is reached: then the run keeps none.
  void Add(const FinishedLine& line);
  // Of the faulty line just added: what its error is about.
  void AddFault(LineSpan span, std::string_view detail);
  // The run has ended at its END line, having asked for `includes`
  // include files.
  void Finish(std::uint32_t includes);
  // Gives back the memory of the records.
  void Release();

  // Whether the run can stand for pass 3: it ended at END, read the source
  // alone and kept every line; the caller checks the symbol state.
  bool Repeatable() const { return finished_ && includes_ == 0 && !overflowed_; }

  // Pass 3: the recorded lines in order, from the first.
  void Rewind();
  // Whether a line with an error letter is still to come.
  bool FaultyLineAhead() const { return next_ < faultyEnd_; }
  // The next line as it was recorded (the bytes stay valid until Start).
  FinishedLine Next();
  // What the error of the faulty line Next gave last is about.
  struct Fault {
    LineSpan span;
    std::string detail;
  };
  const Fault& LastFault() const { return faults_[nextFault_ - 1]; }

 private:
  std::vector<LineResult> lines_;
  std::vector<std::uint8_t> bytes_;
  std::vector<Fault> faults_;  // of the faulty lines, in order
  std::uint32_t includes_ = 0;
  bool finished_ = false;
  bool overflowed_ = false;  // more lines or bytes than kept
  std::size_t faultyEnd_ = 0;  // behind the last line with a letter
  std::size_t next_ = 0;      // the line Next gives
  std::size_t nextByte_ = 0;  // where its bytes begin
  std::size_t nextFault_ = 0;
};

}  // namespace trevanik
