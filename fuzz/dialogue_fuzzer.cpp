// dialogue_fuzzer.cpp - arbitrary typed names and keys during a run, through the in-memory host
//
// Input layout:
//   byte 0     bits 0..1: the source (three fixed ones, or 3: the input's tail)
//              bit 2: batch use (the typed line as the command line gives it)
//              bit 3: the disk holds at most byte 1 times 64 bytes
//   byte 1     the disk capacity, see above
//   then       the typed line, up to a LF (at most 40 bytes); CR is added
//   then       n (at most 16), and n key events: two bytes of poll count
//              (low first) and the key, pressed once KeyWaiting has been
//              asked that often
//   then       the source, when bits 0..1 of byte 0 are 3
//
// Drives: 0 holds PROG.H51 and NOTE.TXT, A holds PROG.H51, C is read-only
// and holds KEEP.TXT, D does not exist. Checked for every input: the exit
// status; no file left open; every file there before is unchanged; new files
// are only PROG.HEX and PROG.PRN, at most one of each; a HEX file is exactly
// the one pass 2 must write; a listing file is the one pass 3 must write, or
// (Control-C in the middle of a listing line) its first whole records; the
// console ends with the summary the passes give, or with one of the messages
// of an early end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program_flow.h"
#include "expected_output.h"
#include "os/memory_os.h"
#include "support/intel_hex.h"

using trevanik::MemoryOs;
using namespace trevanik::fuzzing;

namespace {

constexpr std::string_view kFixedSources[] = {
    // A clean program that fills more than one listing page.
    "; fixed source 0\r\n"
    "COUNT\tEQU\t10\r\n"
    "\tORG\t100H\r\n"
    "START:\tMOV\tR7,#COUNT\r\n"
    "LOOP:\tMOV\tA,R7\r\n"
    "\tMOVC\tA,@A+PC\r\n"
    "\tDJNZ\tR7,LOOP\r\n"
    "\tLCALL\tSUB\r\n"
    "\tSJMP\tSTART\r\n"
    "TABLE:\tDB\t'Twenty characters !!',0DH,0AH,0\r\n"
    "\tDW\tSTART,TABLE,1234H\r\n"
    "\tDS\t10H\r\n"
    "SUB:\tCLR\tC\r\n"
    "\tRET\r\n"
    "; 1\r\n; 2\r\n; 3\r\n; 4\r\n; 5\r\n; 6\r\n; 7\r\n; 8\r\n; 9\r\n; 10\r\n"
    "; 11\r\n; 12\r\n; 13\r\n; 14\r\n; 15\r\n; 16\r\n; 17\r\n; 18\r\n; 19\r\n; 20\r\n"
    "; 21\r\n; 22\r\n; 23\r\n; 24\r\n; 25\r\n; 26\r\n; 27\r\n; 28\r\n; 29\r\n; 30\r\n"
    "; 31\r\n; 32\r\n; 33\r\n; 34\r\n; 35\r\n; 36\r\n; 37\r\n; 38\r\n; 39\r\n; 40\r\n"
    "; 41\r\n; 42\r\n; 43\r\n; 44\r\n; 45\r\n; 46\r\n; 47\r\n; 48\r\n; 49\r\n; 50\r\n"
    "\tEND\tSTART\r\n",
    // Faulty lines.
    "\tMOV\tA,#UNDEF\r\n"
    "\tADD\tA,@R2\r\n"
    "X\tEQU\t1\r\n"
    "X\tEQU\t2\r\n"
    "\tDB\t300\r\n"
    "\tSJMP\t$+200H\r\n"
    "\tEND\r\n",
    // No END.
    "\tNOP\r\n\tNOP\r\n\tNOP\r\n",
};

constexpr std::string_view kEarlyEnds[] = {
    "BAD FILENAME FORMAT\r\n",
    "NO SOURCE FILE OF THAT NAME\r\n",
    "\r\nNo END operator found - Assembly aborted\r\n",
    "\r\nASSEMBLY TERMINATED BY USER \r\n",
    "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n",
    "\r\nCANNOT WRITE PROG.PRN - Assembly aborted\r\n",
    "\r\nPHASE ERRORS DO NOT SETTLE - HEX file deleted\r\n",
    "\r\nPHASE ERRORS DO NOT SETTLE\r\n",
};

using Files = MemoryOs::FileSnapshot;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t capacity = static_cast<std::size_t>(data[1]) * 64;
  std::size_t at = 2;
  std::string typed;
  while (at < size && data[at] != '\n' && typed.size() < 40) typed += static_cast<char>(data[at++]);
  if (at < size && data[at] == '\n') ++at;
  struct KeyEvent {
    std::uint64_t polls;
    std::uint8_t key;
  };
  std::vector<KeyEvent> keys;
  if (at < size) {
    const std::size_t count = std::min<std::size_t>(data[at++], 16);
    for (std::size_t i = 0; i < count && at + 3 <= size; ++i, at += 3) {
      keys.push_back({static_cast<std::uint64_t>(data[at] | data[at + 1] << 8), data[at + 2]});
    }
  }
  const std::size_t choice = flags & 3;
  const std::string source = choice < 3 ? std::string(kFixedSources[choice])
                                        : std::string(reinterpret_cast<const char*>(data + at), size - at);
  const bool batch = (flags & 4) != 0;

  MemoryOs os;
  os.AddFile(0, "PROG.H51", source);
  os.AddFile(0, "NOTE.TXT", "not to be touched\r\n");  // as ObserveAssembly is told below
  os.AddFile(1, "PROG.H51", source);
  os.AddFile(3, "KEEP.TXT", "read-only drive\r\n");
  os.SetDriveReadOnly(3);
  os.SetDriveMissing(4);
  if ((flags & 8) != 0) os.SetDiskCapacity(capacity);
  if (!batch) os.TypeKeys(typed + "\r");
  for (const KeyEvent& key : keys) os.PressKeyAfterPolls(key.polls, key.key);
  const Files before = os.AllFiles();

  const int status = RunProgram(os, typed, batch);

  Require(status == 0 || status == 1 || status == 2, "exit status outside 0..2", std::to_string(status));
  Require(os.OpenFiles() == 0, "a file was left open");

  const Files after = os.AllFiles();
  const std::string* hex = nullptr;
  const std::string* prn = nullptr;
  for (const auto& [where, contents] : before) {
    const auto found = after.find(where);
    Require(found != after.end() && found->second == contents, "a file that was there before changed",
            where.second);
  }
  for (const auto& [where, contents] : after) {
    if (before.count(where) != 0) continue;
    Require(where.second == "PROG.HEX" || where.second == "PROG.PRN", "an unexpected file was made", where.second);
    const std::string*& slot = where.second == "PROG.HEX" ? hex : prn;
    Require(slot == nullptr, "two files of one kind were made", where.second);
    slot = &contents;
  }

  const IncludeFiles beside = {{"NOTE.TXT", "not to be touched\r\n"}};
  const ObservedAssembly run = ObserveAssembly(source, beside);
  CheckPasses(run, source, beside);
  if (hex != nullptr) {
    std::string why;
    Require(trevanik::testing::ParseIntelHex(*hex, &why).has_value(), "the HEX file does not parse", why);
    Require(*hex == ExpectedHexFile(run.passes[1]), "the HEX file differs from pass 2's lines", *hex);
  }
  if (prn != nullptr) {
    const std::string expected = ExpectedListing(run, ListingTo::kFile);
    const bool whole = *prn == expected;
    const bool cut = prn->size() % 128 == 0 && expected.compare(0, prn->size(), *prn) == 0;
    Require(whole || cut, "the listing file is not (the start of) the listing pass 3 must write", *prn);
  }

  const std::string& console = os.Console();
  if (status == 2) {
    const bool known = std::any_of(std::begin(kEarlyEnds), std::end(kEarlyEnds),
                                   [&](std::string_view end) { return std::string_view(console).ends_with(end); });
    Require(known, "an early end without its message", console.substr(console.size() > 300 ? console.size() - 300 : 0));
    if (std::string_view(console).ends_with(kEarlyEnds[4])) Require(hex == nullptr, "a HEX file that could not be written is left");
    if (std::string_view(console).ends_with(kEarlyEnds[5])) {
      Require(prn == nullptr && hex == nullptr, "a listing that could not be written, or the HEX file, is left");
    }
    if (std::string_view(console).ends_with(kEarlyEnds[6])) Require(hex == nullptr && !run.settled, "an unsettled HEX file is left");
  } else {
    Require(run.abortedInPass == 0, "a completed run of a source without END");
    Require(status == ExpectedStatus(run), "wrong exit status", std::to_string(status));
    Require(std::string_view(console).ends_with(ExpectedSummary(run)), "the console does not end with the summary",
            console.substr(console.size() > 300 ? console.size() - 300 : 0));
  }
  return 0;
}
