// listing_target.h - where the characters of a listing go: the listing file, the console or the printer
//
// Chosen once per pass; the listing writer, the error lines, the symbol
// reference table and the summary write through it. A target is Stopped
// once the user ended the listing with Control-C, or its file failed: from
// then on it takes nothing and looks at no key.
#pragma once

#include <cstdint>
#include <string_view>

#include "os/os_services.h"
#include "output/output_file.h"

namespace trevanik {

class ListingTarget {
 public:
  enum class Kind : std::uint8_t { kFile, kConsole, kPrinter };

  // A file target writes into `file`; the others use the host's console or
  // printer (and `file` may be any).
  ListingTarget(Kind kind, OsServices& os, OutputFile& file) : kind_(kind), os_(os), file_(file) {}

  void Put(char c) {
    if (userStopped_) return;
    switch (kind_) {
      case Kind::kFile: file_.Append(c); break;
      case Kind::kConsole: os_.ConsoleOut(c); break;
      case Kind::kPrinter: os_.PrinterOut(c); break;
    }
  }
  void Text(std::string_view text) {
    if (userStopped_) return;
    switch (kind_) {
      case Kind::kFile: file_.AppendText(text); break;
      case Kind::kConsole: os_.ConsoleText(text); break;
      case Kind::kPrinter:
        for (const char c : text) os_.PrinterOut(c);
        break;
    }
  }
  void NewLine() { Text("\r\n"); }

  // Control-C while the listing was being written: the listing stays as far
  // as it was written.
  void StopByUser() { userStopped_ = true; }
  bool StoppedByUser() const { return userStopped_; }
  bool Stopped() const { return userStopped_ || (kind_ == Kind::kFile && file_.Failed()); }

  Kind kind() const { return kind_; }
  OsServices& os() const { return os_; }
  OutputFile& file() const { return file_; }

 private:
  Kind kind_;
  OsServices& os_;
  OutputFile& file_;
  bool userStopped_ = false;
};

}  // namespace trevanik
