// fault_fuzzer.cpp - whole runs on a host that fails, shortens or interrupts one chosen call
//
// Input layout:
//   byte 0     bits 0..2: the fault (FaultyOs::Fault: none, failed read,
//              short read, failed write, full disk, failed create, failed
//              commit, signal); bit 3: batch use; bits 4..5: the listing to
//              drive 0, none (Z), the console (X), the printer (Y); bit 6:
//              no HEX file (Z); bit 7: a host that looks at its keys every
//              256 polls
//   bytes 1, 2 the call the fault strikes, low byte first (the n-th call of
//              its kind; a signal: of any file call)
//   then       the bytes of PROG.H51
//
// Drive 0 holds the source, the include files of the source fuzzer and the
// outputs of an earlier run. Checked for every input: whenever a read or a
// write failed the status is 2 and the earlier outputs are as they were
// (a failed commit of the HEX file after the listing's may leave the new
// listing); a short read (a file cut short by another program) ends the
// run with status 2 as a changed file, or as a source without END; a
// signal ends it as Control-C between two lines does (the HEX file of a
// finished pass 2 may stand, a listing never) or came too late to matter;
// otherwise the output model holds. Never a file left open, a
// made file left behind, a source or include file changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected_output.h"
#include "os/memory_os.h"
#include "support/faulty_os.h"

using trevanik::MemoryOs;
using trevanik::testing::FaultyOs;
using namespace trevanik::fuzzing;

namespace {

constexpr std::string_view kOldHex = ":00000001FF\r\n";
constexpr std::string_view kOldListing = "an earlier listing\r\n";
constexpr std::string_view kTerminated = "\r\nASSEMBLY TERMINATED BY USER \r\n";

bool Holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const auto fault = static_cast<FaultyOs::Fault>(flags & 7);
  const bool batch = (flags & 8) != 0;
  const char prnLetter = "0ZXY"[(flags >> 4) & 3];
  const bool withHex = (flags & 64) == 0;
  const std::uint64_t call = static_cast<std::uint64_t>(data[1] | data[2] << 8);
  const std::string source(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string typed = std::string("PROG.0") + (withHex ? '0' : 'Z') + prnLetter;

  IncludeFiles files = StandardIncludeFiles();
  files.emplace_back("PROG.HEX", kOldHex);  // includable unless the run makes it
  files.emplace_back("PROG.PRN", kOldListing);
  std::vector<std::string> made;
  if (withHex) made.emplace_back("PROG.HEX");
  if (prnLetter == '0') made.emplace_back("PROG.PRN");

  MemoryOs memory;
  memory.AddFile(0, "PROG.H51", source);
  for (const auto& [name, contents] : files) memory.AddFile(0, name, contents);
  if ((flags & 128) != 0) memory.SetQuietPolls(255);
  FaultyOs os(memory);
  os.Inject(fault, call);
  if (!batch) memory.TypeKeys(typed + "\r");
  const int status = RunProgram(os, typed, batch);

  Require(status == 0 || status == 1 || status == 2, "exit status outside 0..2", std::to_string(status));
  Require(memory.OpenFiles() == 0, "a file was left open or uncommitted");
  Require(memory.FileContents(0, "PROG.H51") == source, "the source was changed");
  std::vector<std::string> names{"PROG.H51", "PROG.HEX", "PROG.PRN"};
  for (const auto& [name, contents] : StandardIncludeFiles()) {
    names.push_back(name);
    Require(memory.FileContents(0, name) == contents, "an include file was changed", name);
  }
  for (const std::string& name : memory.FileNames(0)) {
    Require(std::find(names.begin(), names.end(), name) != names.end(), "a file was left behind", name);
  }

  const std::optional<std::string> hex = memory.FileContents(0, "PROG.HEX");
  const std::optional<std::string> prn = memory.FileContents(0, "PROG.PRN");
  const bool hexOld = hex == kOldHex;
  const bool prnOld = prn == kOldListing;
  const std::string& console = memory.Console();

  const ObservedAssembly run = ObserveAssembly(source, files, made);
  CheckPasses(run, source, files, made);
  const std::string expectedHex = ExpectedHexFile(run.passes[1]);
  const std::string expectedListing = ExpectedListing(run, ListingTo::kFile);

  if (os.Injected()) {
    switch (fault) {
      case FaultyOs::Fault::kFailRead:
        Require(Holds(console, "\r\nCANNOT READ "), "a failed read without its message", console);
        if (batch) Require(Holds(memory.Diagnostics(), ": Input/output error\n"), "no reason for a failed read");
        [[fallthrough]];
      case FaultyOs::Fault::kFailWrite:
      case FaultyOs::Fault::kFillDisk:
      case FaultyOs::Fault::kFailCreate:
        Require(status == 2, "a failed read or write with another status than 2", std::to_string(status));
        Require(hexOld && prnOld, "the earlier outputs changed after a failed read or write");
        return 0;
      case FaultyOs::Fault::kFailCommit:
        Require(status == 2 && Holds(console, "\r\nCANNOT WRITE "), "a failed commit without its end", console);
        Require(hexOld && (prnOld || prn == expectedListing), "the earlier outputs changed after a failed commit");
        return 0;
      case FaultyOs::Fault::kShortRead:
        Require(status == 2, "a file cut short while read, with another status than 2", std::to_string(status));
        Require(prnOld && (hexOld || (!hex && Holds(console, "FILE CHANGED DURING ASSEMBLY"))),
                "the earlier outputs changed after a short read");
        return 0;
      case FaultyOs::Fault::kSignal:
        if (!console.ends_with(kTerminated)) break;  // it came after the last look
        Require(status == 2, "a run ended by a signal with another status than 2");
        Require(hexOld || hex == expectedHex, "a signal left a HEX file that is not pass 2's");
        Require(prnOld, "a signal left a listing");
        return 0;
      default: break;
    }
  }

  // No fault that mattered: the run as the output model has it.
  Require(status == ExpectedStatus(run), "wrong exit status",
          std::to_string(status) + " instead of " + std::to_string(ExpectedStatus(run)));
  const bool ended = run.abortedInPass == 0;
  if (withHex && ended) {
    Require(run.settled ? hex == expectedHex : !hex, "the HEX file is not what the passes give");
  } else {
    Require(hexOld, "the earlier HEX file changed");
  }
  Require(prnLetter == '0' && ended ? prn == expectedListing : prnOld, "the listing is not what the passes give");
  if (ended) Require(Holds(console, ExpectedSummary(run)), "no summary", console);
  return 0;
}
