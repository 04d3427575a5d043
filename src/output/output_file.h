// output_file.h - the one output file a pass writes, through the 128-character output record
//
// Pass 2 writes the HEX file and pass 3 the listing file through it. Every
// character passes through the 128-character record, which is written as
// one file record whenever it is full; the last one is padded with 1AH.
// A failed write or close makes the file Failed: nothing more is written,
// and the pass ends when its line is done.
#pragma once

#include <cstddef>
#include <string_view>

#include "os/os_services.h"

namespace trevanik {

class OutputFile {
 public:
  // Forgets the file of the pass before (finished, or deleted).
  void StartPass() { *this = OutputFile{}; }

  // Creates the file `name` names, empty, for this pass; false when it
  // cannot be created (it is then not this pass's to delete).
  bool Create(OsServices& os, const FileHandle& name);

  // Stores characters; each full record goes to the file.
  void Append(char c);
  void AppendText(std::string_view text);
  // Pads the record with 1AH (at least one), writes it and closes the file.
  void Finish();

  // Deletes the file if this pass created it (open or finished).
  void Delete();
  // Closes the file if it is still open (the run ended early).
  void CloseIfOpen();

  bool Created() const { return state_ != State::kNone; }
  // Whether a write or the close failed.
  bool Failed() const { return failed_; }
  // The name of the file, also when it could not be created.
  const FileHandle& Handle() const { return handle_; }

 private:
  enum class State { kNone, kOpen, kFinished };

  void WriteRecord();

  OsServices* os_ = nullptr;
  FileHandle handle_;
  State state_ = State::kNone;
  Record record_{};
  std::size_t fill_ = 0;  // characters stored in record_
  bool failed_ = false;
};

}  // namespace trevanik
