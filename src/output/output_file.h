// output_file.h - an output file the assembler makes, through the 128-character output record
//
// Pass 2 writes the HEX file and pass 3 the listing file through one each.
// Every character passes through the 128-character record, which is written
// as one file record whenever it is full; the last one is padded with 1AH.
// The file is made beside the one it replaces and takes its place only when
// committed (os/os_services.h). A failed write or close makes the file
// Failed: nothing more is written, and the pass ends when its line is done.
#pragma once

#include <cstddef>
#include <string_view>

#include "os/os_services.h"

namespace trevanik {

class OutputFile {
 public:
  // Creates the file `name` names, empty, to take that name's place when
  // committed; false when it cannot be created.
  bool Create(OsServices& os, const FileHandle& name);

  // Stores characters; each full record goes to the file.
  void Append(char c);
  void AppendText(std::string_view text);
  // Pads the record with 1AH (at least one), writes it and closes the file:
  // complete, not yet in place.
  void Finish();

  // Puts the file in the place of its name: a finished one, or one cut
  // short (the records written so far). False when that fails.
  bool Commit();
  // Discards the file if it was created and not committed.
  void Discard();

  bool Created() const { return state_ != State::kNone; }
  // Whether creating, writing, closing or committing it failed.
  bool Failed() const { return failed_; }
  // The name of the file, also when it could not be created.
  const FileHandle& Handle() const { return handle_; }

 private:
  enum class State { kNone, kOpen, kFinished };

  void WriteRecord();

  OsServices* os_ = nullptr;
  FileHandle handle_;
  State state_ = State::kNone;
  bool failed_ = false;
  Record record_{};
  std::size_t fill_ = 0;  // characters stored in record_
};

}  // namespace trevanik
