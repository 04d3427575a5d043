// source_fuzzer.cpp - arbitrary bytes as PROG.H51, assembled through the in-memory host
//
// Input: the first byte chooses the options, the rest is the source file.
//   bit 0      HEX file to drive 0 (clear) or none (Z)
//   bits 1..2  listing to drive 0, none (Z), the console (X), the printer (Y)
//   bit 3      batch use (the name as the command line gives it) or typed
//   bit 4      a host that looks at its keys only every 256 polls, as the
//              terminal host does (listing lines then go out whole)
//
// Every run is checked against the passes observed line by line (see
// expected_output.h): exit status, the HEX file and the listing byte for
// byte, the console and the diagnostics, the files left on the drive, the
// source untouched, no file left open.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/dialogue.h"
#include "driver/program_flow.h"
#include "expected_output.h"
#include "os/memory_os.h"
#include "support/intel_hex.h"

using trevanik::MemoryOs;
using namespace trevanik::fuzzing;

namespace {

constexpr std::string_view kPass1 = "\r\nPASS # 1 - PRODUCING SYMBOL TABLE\r\n";
constexpr std::string_view kPass2 = "PASS # 2 - PRODUCING [HEX] FILE\r\n";
constexpr std::string_view kPass3 = "PASS # 3 - PRODUCING [PRN] FILE\r\n\n";
constexpr std::string_view kNoEnd = "\r\nNo END operator found - Assembly aborted\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
  const char hexLetter = (options & 1) != 0 ? 'Z' : '0';
  const char prnLetter = "0ZXY"[(options >> 1) & 3];
  const bool batch = (options & 8) != 0;
  const std::string typed = std::string("PROG.0") + hexLetter + prnLetter;

  MemoryOs os;
  os.AddFile(0, "PROG.H51", source);
  const IncludeFiles& includes = StandardIncludeFiles();
  for (const auto& [name, contents] : includes) os.AddFile(0, name, contents);
  if ((options & 16) != 0) os.SetQuietPolls(255);  // no keys are pressed: the same output
  if (!batch) os.TypeKeys(typed + "\r");
  const int status = RunProgram(os, typed, batch);

  const bool withHex = hexLetter != 'Z';
  const ObservedAssembly run = ObserveAssembly(source, includes);
  CheckPasses(run, source, includes);

  Require(status == 0 || status == 1 || status == 2, "exit status outside 0..2", std::to_string(status));
  Require(status == ExpectedStatus(run), "wrong exit status",
          std::to_string(status) + " instead of " + std::to_string(ExpectedStatus(run)));
  Require(os.OpenFiles() == 0, "a file was left open");
  Require(os.FileContents(0, "PROG.H51") == source, "the source was changed");

  // The files on the drive: the source, and the outputs of a run that ended
  // at END (the HEX file only when pass 2 settled); nothing made is left
  // beside them.
  Require(run.abortedInPass == 0 || run.abortedInPass == 1, "a later pass ran out of a source pass 1 read whole");
  const bool hexKept = withHex && run.abortedInPass == 0 && run.settled;
  const bool prnKept = prnLetter == '0' && run.abortedInPass == 0;
  std::vector<std::string> names{"PROG.H51"};
  for (const auto& [name, contents] : includes) {
    names.push_back(name);
    Require(os.FileContents(0, name) == contents, "an include file was changed", name);
  }
  if (hexKept) names.push_back("PROG.HEX");
  if (prnKept) names.push_back("PROG.PRN");
  std::sort(names.begin(), names.end());
  std::string held;
  for (const std::string& name : os.FileNames(0)) held += name + ' ';
  Require(os.FileNames(0) == names, "the drive holds other files than expected", held);

  if (hexKept) {
    const std::string hex = *os.FileContents(0, "PROG.HEX");
    std::string why;
    Require(trevanik::testing::ParseIntelHex(hex, &why).has_value(), "the HEX file does not parse", why);
    Require(hex == ExpectedHexFile(run.passes[1]), "the HEX file differs from pass 2's lines", hex);
  }
  if (prnKept) {
    const std::string prn = *os.FileContents(0, "PROG.PRN");
    Require(prn == ExpectedListing(run, ListingTo::kFile), "the listing file differs from pass 3's lines", prn);
  }

  // The console, whole.
  std::string console;
  if (!batch) console = std::string(trevanik::kBanner) + typed + "\r\r\n";
  console += "\r\nASSEMBLING PROGRAM PROG.H51\r\n";
  console += kPass1;
  if (run.abortedInPass == 1) {
    console += kNoEnd;
  } else {
    if (withHex) console += kPass2;
    if (run.abortedInPass == 2) {
      console += kNoEnd;
    } else {
      console += kPass3;
      if (prnLetter == 'X') console += ExpectedListing(run, ListingTo::kConsole);
      if (prnLetter == 'Z') console += ExpectedListing(run, ListingTo::kNowhere);
      console += run.abortedInPass == 3 ? std::string(kNoEnd) : ExpectedSummary(run);
      if (run.abortedInPass == 0 && !run.settled) console += UnsettledMessage(withHex);
    }
  }
  Require(os.Console() == console, "the console differs", os.Console());

  std::string printer;
  if (prnLetter == 'Y' && run.passes[2].ran && !run.passes[2].silent) {
    printer = ExpectedListing(run, ListingTo::kPrinter);
    if (run.abortedInPass == 0) printer += ExpectedSummary(run);
  }
  Require(os.Printer() == printer, "the printer output differs", os.Printer());

  std::string diagnostics;
  if (batch) {
    if (run.passes[2].ran) diagnostics = ExpectedDiagnostics(run, "PROG.H51");
    if (run.abortedInPass != 0) diagnostics += "trevanik: PROG.H51: error: no END statement\n";
    if (run.abortedInPass == 0 && !run.settled) {
      diagnostics += withHex ? "trevanik: PROG.H51: error: phase errors do not settle - HEX file deleted\n"
                             : "trevanik: PROG.H51: error: phase errors do not settle\n";
    }
  }
  Require(os.Diagnostics() == diagnostics, "the diagnostics differ", os.Diagnostics());
  return 0;
}
