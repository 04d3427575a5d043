// hostile_input_test.cpp - whole runs on hostile sources and hosts: binary files, huge lines and sources, failing drives, Control-C anywhere
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/program_flow.h"
#include "os/memory_os.h"
#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik::testing {
namespace {

// The runs below check these messages with ends_with, so nothing may be printed after them.
constexpr std::string_view kNoEnd = "\r\nNo END operator found - Assembly aborted\r\n";
constexpr std::string_view kNoSource = "NO SOURCE FILE OF THAT NAME\r\n";
constexpr std::string_view kTerminated = testing::kTerminatedByUser;
constexpr std::string_view kCannotWriteHex = "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n";
constexpr std::string_view kCannotWritePrn = "\r\nCANNOT WRITE PROG.PRN - Assembly aborted\r\n";

using Files = MemoryOs::FileSnapshot;

// The tail of a long text, for failure messages.
std::string Tail(std::string_view text) {
  // A text of up to 200 characters is returned whole; the test of the size also keeps the unsigned
  // subtraction from wrapping.
  return std::string(text.substr(text.size() > 200 ? text.size() - 200 : 0));
}

// A run whose host stays inspectable: PROG.H51 and NOTE.TXT on drive 0,
// `typed` and CR at the prompt; `setup` may change the host first.
struct HostRun {
  MemoryOs os;
  Files before;
  // Stays -1 until the run in the constructor has returned.
  int status = -1;

  // The whole run takes place in the constructor, so a finished HostRun is a result to look at:
  // status, console, files and poll counts all come from it.
  HostRun(std::string_view source, std::string_view typed, const std::function<void(MemoryOs&)>& setup = {}) {
    os.AddFile(0, "PROG.H51", source);
    os.AddFile(0, "NOTE.TXT", "left alone\r\n");
    os.TypeKeys(typed);  // read by the dialogue before any key set up below
    os.TypeKeys("\r");
    if (setup) setup(os);
    // Taken after setup, so files that setup adds count as present before the run and do not
    // appear in Changes.
    before = os.AllFiles();
    status = RunAssembler(os);
  }

  // The files the run made, changed or removed, by name ("-NAME" removed).
  std::vector<std::string> Changes() const {
    // Removed and changed files come first, then new ones as drive and name, such as "0:PROG.HEX".
    // The drives are compared as a whole, so a temporary file left behind would show up as well.
    std::vector<std::string> changes;
    const Files after = os.AllFiles();
    for (const auto& [where, contents] : before) {
      const auto found = after.find(where);
      if (found == after.end()) {
        changes.push_back("-" + where.second);
      } else if (found->second != contents) {
        changes.push_back("changed " + where.second);
      }
    }
    for (const auto& [where, contents] : after) {
      if (before.count(where) == 0) changes.push_back(std::to_string(where.first) + ":" + where.second);
    }
    return changes;
  }
  std::optional<std::string> File(int drive, std::string_view name) const {
    return os.FileContents(static_cast<std::uint8_t>(drive), name);
  }
};

using Changes = std::vector<std::string>;

// A listed line: the 16-character prefix, the text, CR LF.
std::string Listed(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  // The prefix is filled with blanks to 16 characters; a longer one would be cut. "  0000 00" gets
  // seven blanks.
  line.resize(16, ' ');
  return line + std::string(text) + "\r\n";
}

std::string Repeat(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// ---------------------------------------------------------------- sources

TEST(HostileSource, AllByteValuesWithoutEndAbortInPassOne) {
  std::string bytes;
  // The values include CR, LF and 1AH, so the text falls into lines of its own making.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  const HostRun run(Repeat(bytes, 64), "PROG");
  EXPECT_EQ(run.status, kExitAborted);
  EXPECT_TRUE(std::string_view(run.os.Console()).ends_with(kNoEnd)) << Tail(run.os.Console());
  // An empty list: the source is untouched and no output file is left, not even a partial one.
  EXPECT_EQ(run.Changes(), Changes{});
}

TEST(HostileSource, AllByteValuesBeforeEndAreListedAndCounted) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // 4096 characters of every byte value, then CR LF so that END stands on a line of its own.
  // Nothing in front of it may stop the reading, as the run would then abort for want of an END.
  const std::string source = Repeat(bytes, 16) + "\r\n\tEND\r\n";
  const HostRun run(source, "PROG");
  EXPECT_EQ(run.status, kExitFaulty);
  EXPECT_EQ(run.Changes(), (Changes{"0:PROG.HEX", "0:PROG.PRN"}));
  const std::optional<std::string> hex = run.File(0, "PROG.HEX");
  ASSERT_TRUE(hex);
  std::string why;
  // The code may be anything, but the HEX file still has to be well formed; why carries the
  // parser's reason into the failure message.
  EXPECT_TRUE(ParseIntelHex(*hex, &why)) << why;
  const std::optional<std::string> prn = run.File(0, "PROG.PRN");
  ASSERT_TRUE(prn);
  // Whole records only, so the padding was written.
  EXPECT_EQ(prn->size() % 128, 0U);
  EXPECT_NE(prn->find("TOTAL SYMBOLS DEFINED = "), std::string::npos);
  EXPECT_NE(run.os.Console().find(" ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n"), std::string::npos);
}

TEST(HostileSource, TenMegabyteCommentLineIsCutTo130Characters) {
  // With tab stops every 8 columns the start expands to 18 characters: HUGE: fills up to 8, NOP to
  // 16, and "; " takes two more. That leaves 112 of the x within 130.
  const std::string huge = "HUGE:\tNOP\t; " + std::string(10 * 1024 * 1024, 'x');
  const std::string source = huge + "\r\n\tEND\r\n";
  const HostRun run(source, "PROG");
  // Cutting off a part of a comment is no error.
  EXPECT_EQ(run.status, kExitClean);
  const std::optional<std::string> prn = run.File(0, "PROG.PRN");
  ASSERT_TRUE(prn);
  // The first 130 characters, the tabs expanded.
  EXPECT_NE(prn->find(Listed("  0000 00", "HUGE:   NOP     ; " + std::string(130 - 18, 'x'))), std::string::npos);
  // The rest of the long line was skipped and not taken for further lines, so END comes next.
  EXPECT_NE(prn->find(Listed("  0000", "        END")), std::string::npos);
  EXPECT_EQ(*run.File(0, "PROG.H51"), source);
}

TEST(HostileSource, TenMegabyteStatementLineIsReportedAndTheNextLineRead) {
  // Here the cut goes through the operand and not through a comment, which makes it an error. The
  // text before the y expands to 16 characters, so 114 of them are listed, behind the letter L and
  // with no code bytes.
  const std::string source = "\tNOP\t" + std::string(10 * 1024 * 1024, 'y') + "\r\n\tEND\r\n";
  const HostRun run(source, "PROG");
  EXPECT_EQ(run.status, kExitFaulty);
  const std::optional<std::string> prn = run.File(0, "PROG.PRN");
  ASSERT_TRUE(prn);
  EXPECT_NE(prn->find(Listed("L 0000", "        NOP     " + std::string(130 - 16, 'y'))), std::string::npos);
  EXPECT_NE(prn->find(Listed("  0000", "        END")), std::string::npos);
  // One error for the whole line, however much of it was skipped.
  EXPECT_NE(run.os.Console().find("1 ERROR(S) FOUND"), std::string::npos);
}

TEST(HostileSource, MillionLinesAreAllListed) {
  constexpr std::size_t lines = 1000000;
  std::string source;
  source.reserve(lines * 8);
  // One line in twenty is a NOP. That gives 50,000 bytes of code, which stay within the 65,536
  // addresses of the code space; a NOP on each line would not.
  for (std::size_t i = 0; i < lines; ++i) source += i % 20 == 0 ? "\tNOP\r\n" : "; line\r\n";
  source += "\tEND\r\n";
  const HostRun run(source, "PROG");
  EXPECT_EQ(run.status, kExitClean);
  const std::optional<std::string> hex = run.File(0, "PROG.HEX");
  ASSERT_TRUE(hex);
  const std::optional<HexImage> image = ParseIntelHex(*hex);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->memory.size(), lines / 20);
  // 50,000 different addresses with 49,999 as the highest leave no gap.
  EXPECT_EQ(image->memory.rbegin()->first, lines / 20 - 1);
  // 57 listed lines a page, the END line included; the symbol table
  // starts one page more.
  const std::optional<std::string> prn = run.File(0, "PROG.PRN");
  ASSERT_TRUE(prn);
  // The 1,000,001 lines are rounded up to 17,544 pages, and the symbol table makes page 17,545 the
  // last.
  const std::size_t lastPage = (lines + 1 + 56) / 57 + 1;
  EXPECT_NE(prn->find("PAGE " + std::to_string(lastPage) + "\r\n"), std::string::npos);
  // The next page number must be missing, which catches a page break too many.
  EXPECT_EQ(prn->find("PAGE " + std::to_string(lastPage + 1) + "\r\n"), std::string::npos);
  // Every source line listed once.
  std::size_t comments = 0;
  std::size_t statements = 0;
  // The CR LF belongs to the pattern, so a line cut short or run together with the next is not
  // counted.
  for (std::size_t at = prn->find("; line\r\n"); at != std::string::npos; at = prn->find("; line\r\n", at + 1)) {
    ++comments;
  }
  for (std::size_t at = prn->find(" NOP\r\n"); at != std::string::npos; at = prn->find(" NOP\r\n", at + 1)) {
    ++statements;
  }
  // 950,000 comment lines and 50,000 statements.
  EXPECT_EQ(comments, lines - lines / 20);
  EXPECT_EQ(statements, lines / 20);
}

TEST(HostileSource, HundredThousandSymbolsAreAllCounted) {
  constexpr int kSymbols = 100000;
  std::string source;
  for (int i = 0; i < kSymbols; ++i) {
    // Starting at 100000 gives names of equal length. The values repeat from 0 to 255, so the last
    // symbol gets 99999 % 256 = 159, which is 9FH.
    source += "S" + std::to_string(100000 + i) + "\tEQU\t" + std::to_string(i % 256) + "\r\n";
  }
  // Refers to the last symbol, whose value fits the one-byte operand.
  source += "\tMOV\tA,#S199999\r\n\tEND\r\n";
  const HostRun run(source, "PROG");
  EXPECT_EQ(run.status, kExitClean);
  const std::optional<std::string> prn = run.File(0, "PROG.PRN");
  ASSERT_TRUE(prn);
  EXPECT_NE(prn->find("0000 = S100000 "), std::string::npos);
  EXPECT_NE(prn->find("009F = S199999 "), std::string::npos);
  // The total is above 65535, so a 16-bit counter would print a smaller number.
  EXPECT_NE(prn->find("TOTAL SYMBOLS DEFINED = 100000\r\n"), std::string::npos)
      << Tail(prn->substr(0, prn->find_last_not_of('\x1a') + 1));
}

TEST(HostileSource, MoreFaultyLinesThanSixteenBitsStillFail) {
  // 65536 errors are one more than 16 bits hold. A counter of that size would come back to 0,
  // print NO and let the run pass as clean.
  const HostRun run(Repeat("\tFOO\r\n", 65536) + "\tEND\r\n", "PROG.0ZZ");
  EXPECT_EQ(run.status, kExitFaulty);
  EXPECT_EQ(run.os.Console().find("NO ERROR(S) FOUND"), std::string::npos);
  EXPECT_NE(run.os.Console().find("65536 ERROR(S) FOUND"), std::string::npos) << Tail(run.os.Console());
}

// E10000 EQU E10001, ..., E10299 EQU 1: each run of pass 2 learns one more
// link, and the runs go on while they do: the chain settles.
TEST(HostileSource, DeepForwardEquChainSettlesOneLinkARun) {
  std::string source;
  for (int i = 0; i < 300; ++i) {
    // Each name refers to the one defined on the line after it, and the last of the 300 is 1.
    // Numbers from 10000 on keep the names equally long.
    source += "E" + std::to_string(10000 + i) + " EQU " + (i < 299 ? "E" + std::to_string(10001 + i) : "1") + "\r\n";
  }
  source += "\tMOV\tA,#E10000\r\n\tEND\r\n";
  const HostRun run(source, "PROG");
  EXPECT_EQ(run.status, kExitClean);
  EXPECT_NE(run.os.Console().find("NO ERROR(S) FOUND"), std::string::npos) << Tail(run.os.Console());
  const std::optional<std::string> hex = run.File(0, "PROG.HEX");
  ASSERT_TRUE(hex);
  const std::optional<HexImage> image = ParseIntelHex(*hex);
  ASSERT_TRUE(image);
  // 74 01 is MOV A,#1, so the value has travelled through the whole chain to E10000.
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{{0, 0x74}, {1, 0x01}}));
}

// A state that never settles still ends, beside a chain that does.
TEST(HostileSource, ChainBesideAStateThatNeverSettlesStillEnds) {
  // The MOV uses N before its line is reached, and each run of pass 2 adds 1 to it, so the operand
  // differs from one run to the next. The C chain settles meanwhile and must not keep the runs
  // going for ever.
  std::string source = "\tMOV\tA,#N\r\nN\tSET\tN+1\r\n";
  for (int i = 0; i < 40; ++i) source += "C" + std::to_string(i) + " EQU C" + std::to_string(i + 1) + "\r\n";
  source += "C40 EQU 2\r\n\tEND\r\n";
  const HostRun run(source, "PROG");
  EXPECT_EQ(run.status, kExitAborted);
  EXPECT_TRUE(run.os.Console().ends_with("\r\nPHASE ERRORS DO NOT SETTLE - HEX file deleted\r\n"));
  // An aborted run leaves no HEX file.
  EXPECT_FALSE(run.File(0, "PROG.HEX"));
}

TEST(HostileSource, ShortForwardEquChainSettles) {
  std::string source;
  for (int i = 0; i < 10; ++i) {
    // Ten names, E10 to E19, with E19 as 1: the same pattern as the deep chain on a small scale.
    source += "E" + std::to_string(10 + i) + " EQU " + (i < 9 ? "E" + std::to_string(11 + i) : "1") + "\r\n";
  }
  source += "\tMOV\tA,#E10\r\n\tEND\r\n";
  const AssemblyRun run = Assemble(source);
  EXPECT_EQ(run.status, kExitClean);
  ASSERT_TRUE(run.hex);
  const std::optional<HexImage> image = ParseIntelHex(*run.hex);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{{0, 0x74}, {1, 0x01}}));
}

TEST(HostileSource, DeepBackwardEquChainIsResolvedInPassOne) {
  std::string source = "E10000\tEQU\t0\r\n";
  for (int i = 1; i < 1000; ++i) {
    // Each name is the one before it plus 1, and that one is already defined, so no further run is
    // needed. E10999 becomes 999.
    source += "E" + std::to_string(10000 + i) + "\tEQU\tE" + std::to_string(9999 + i) + "+1\r\n";
  }
  source += "\tMOV\tDPTR,#E10999\r\n\tEND\r\n";
  const AssemblyRun run = Assemble(source);
  EXPECT_EQ(run.status, kExitClean);
  ASSERT_TRUE(run.hex);
  const std::optional<HexImage> image = ParseIntelHex(*run.hex);
  ASSERT_TRUE(image);
  // 90H is MOV DPTR with a 16-bit operand, high byte first: 999 is 03E7H.
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{{0, 0x90}, {1, 0x03}, {2, 0xE7}}));
}

TEST(HostileSource, IfWithoutEndifStillEndsAtEndAndIsReported) {
  // The condition is false, so the NOP gives no code, yet END is still recognised within the
  // skipped part.
  const AssemblyRun run = Assemble("\tIF\t0\r\n\tNOP\r\n\tEND\r\n");
  EXPECT_EQ(run.status, kExitFaulty);
  ASSERT_TRUE(run.hex);
  // The text before the padding is the end record alone.
  EXPECT_EQ(run.hex->substr(0, run.hex->find('\x1a')), ":00000001FF\r\n");
  // The error is the missing ENDIF.
  EXPECT_NE(run.console.find("1 ERROR(S) FOUND"), std::string::npos);
}

// A fuzz finding: a control character on a skipped line marks nothing, also
// when pass 3 lists the lines as pass 2 recorded them (the reader marks the
// line again there).
TEST(HostileSource, ControlCharacterOnASkippedLineCountsNoError) {
  // Both files, the listing without a HEX file, and the HEX file without a listing.
  for (const char* suffix : {"", ".0Z0", ".00Z"}) {
    const AssemblyRun run = Assemble("\tIF\t0\r\n\tNOP\x01\r\n\tENDIF\r\n\tEND\r\n", suffix);
    EXPECT_EQ(run.status, kExitClean) << suffix;
    EXPECT_NE(run.console.find("NO ERROR(S) FOUND"), std::string::npos) << suffix;
  }
}

TEST(HostileSource, IfWithoutEndifOrEndAbortsAsMissingEnd) {
  // Two things are missing here, and the missing END decides: the run aborts and does not end as
  // merely faulty.
  const HostRun run("\tIF\t0\r\n\tNOP\r\n", "PROG");
  EXPECT_EQ(run.status, kExitAborted);
  EXPECT_TRUE(std::string_view(run.os.Console()).ends_with(kNoEnd)) << Tail(run.os.Console());
  EXPECT_EQ(run.Changes(), Changes{});
}

TEST(HostileSource, EmptyAndEndOfFileOnlySourcesAbortAsMissingEnd) {
  // A file of no length, the end-of-file mark alone, and one blank line.
  for (const std::string_view source : {std::string_view(""), std::string_view("\x1a"), std::string_view("\r\n")}) {
    // PrintToString shows control characters as escapes, so the trace stays readable.
    SCOPED_TRACE(::testing::PrintToString(std::string(source)));
    const HostRun run(source, "PROG");
    EXPECT_EQ(run.status, kExitAborted);
    EXPECT_TRUE(std::string_view(run.os.Console()).ends_with(kNoEnd)) << Tail(run.os.Console());
    EXPECT_EQ(run.Changes(), Changes{});
  }
}

// ---------------------------------------------------------------- hosts

constexpr std::string_view kSmallSource =
    "\tORG\t100H\r\n"
    "START:\tMOV\tA,#12H\r\n"
    "\tDB\t'0123456789ABCDEF',0\r\n"
    "\tSJMP\tSTART\r\n"
    "\tEND\tSTART\r\n";

TEST(HostileHost, SourceThatCannotBeOpened) {
  struct Case {
    std::string_view typed;
    bool batch;
  };
  const Case cases[] = {
      {"MISSING", false},  {"PROG.A00", false},  // drive A is missing
      {"PROG.B00", false}, {"PROG.Z00", false},  // no such file on B; Z names no drive
      {"", false},         {".000", false},
      {"MISSING", true},   {"PROG.A00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto setup = [](MemoryOs& os) {
      // Drive 1 is A. Drive 2, which is B, exists but holds another file, so the source is missing
      // there for a different reason.
      os.SetDriveMissing(1);
      os.AddFile(2, "OTHER.H51", "\tEND\r\n");
    };
    // HostRun types the line at the prompt. A batch run gets it through RunSettings, so it needs a
    // host of its own and types no keys.
    if (c.batch) {
      MemoryOs os;
      os.AddFile(0, "PROG.H51", kSmallSource);
      setup(os);
      const Files before = os.AllFiles();
      RunSettings settings;
      settings.typedLine = std::string(c.typed);
      EXPECT_EQ(RunAssembler(os, settings), kExitAborted);
      EXPECT_TRUE(std::string_view(os.Console()).ends_with(kNoSource)) << os.Console();
      // Compared directly, as there is no HostRun to report changes.
      EXPECT_EQ(os.AllFiles(), before);
    } else {
      const HostRun run(kSmallSource, c.typed, setup);
      EXPECT_EQ(run.status, kExitAborted);
      EXPECT_TRUE(std::string_view(run.os.Console()).ends_with(kNoSource)) << Tail(run.os.Console());
      EXPECT_EQ(run.Changes(), Changes{});
    }
  }
}

TEST(HostileHost, HexDestinationOnReadOnlyDrive) {
  // The C in the second place sends the HEX file to drive 3.
  const HostRun run(kSmallSource, "PROG.0C0", [](MemoryOs& os) {
    // A file on the read-only drive; Changes would show it if the run touched it.
    os.AddFile(3, "KEEP.TXT", "read only\r\n");
    os.SetDriveReadOnly(3);
  });
  EXPECT_EQ(run.status, kExitAborted);
  EXPECT_TRUE(std::string_view(run.os.Console()).ends_with(kCannotWriteHex)) << Tail(run.os.Console());
  EXPECT_EQ(run.Changes(), Changes{});
  EXPECT_EQ(run.os.OpenFiles(), 0U);
}

// A run that fails leaves no HEX file, also one that pass 2 finished.
TEST(HostileHost, ListingDestinationOnReadOnlyDriveLeavesNoHexFile) {
  // Now the C stands in the third place: the HEX file goes to drive 0 without trouble and the
  // listing is what fails.
  const HostRun run(kSmallSource, "PROG.00C", [](MemoryOs& os) { os.SetDriveReadOnly(3); });
  EXPECT_EQ(run.status, kExitAborted);
  EXPECT_TRUE(std::string_view(run.os.Console()).ends_with(kCannotWritePrn)) << Tail(run.os.Console());
  EXPECT_EQ(run.Changes(), Changes{});
}

TEST(HostileHost, DiskThatFillsUpAtEveryRecord) {
  // A run with room enough gives the expected files and their sizes.
  const AssemblyRun clean = Assemble(kSmallSource);
  ASSERT_TRUE(clean.hex && clean.prn);
  // HostRun puts two files on drive 0, and both count against the capacity.
  const std::size_t stored = kSmallSource.size() + std::string_view("left alone\r\n").size();
  const std::size_t needed = stored + clean.hex->size() + clean.prn->size();
  int hexFailures = 0;
  int prnFailures = 0;
  // Steps of half a record, so limits in the middle of a record are tried too. Both outputs are
  // multiples of 128 long, so the last step hits the needed size exactly.
  for (std::size_t capacity = stored; capacity <= needed; capacity += 64) {
    SCOPED_TRACE(capacity - stored);
    const HostRun run(kSmallSource, "PROG", [capacity](MemoryOs& os) { os.SetDiskCapacity(capacity); });
    EXPECT_EQ(*run.File(0, "PROG.H51"), kSmallSource);
    EXPECT_EQ(run.os.OpenFiles(), 0U);
    // A run that reports success must have written both files in full.
    if (run.status == kExitClean) {
      EXPECT_EQ(run.File(0, "PROG.HEX"), clean.hex);
      EXPECT_EQ(run.File(0, "PROG.PRN"), clean.prn);
      continue;
    }
    EXPECT_EQ(run.status, kExitAborted);
    if (std::string_view(run.os.Console()).ends_with(kCannotWriteHex)) {
      ++hexFailures;
      EXPECT_EQ(run.Changes(), Changes{});
    } else {
      ++prnFailures;
      EXPECT_TRUE(std::string_view(run.os.Console()).ends_with(kCannotWritePrn)) << Tail(run.os.Console());
      EXPECT_EQ(run.Changes(), Changes{});
    }
  }
  // Both kinds of failure must have come up, or the loop would have passed without testing one of
  // them.
  EXPECT_GT(hexFailures, 0);
  EXPECT_GT(prnFailures, 0);
}

// ---------------------------------------------------------------- keys

// Control-C at every keyboard poll of passes 2 and 3, for every listing
// destination: the run ends with the message and status 2; the HEX file
// exists only when pass 2 was finished, and then whole; a listing file is
// deleted, or (Control-C within a listing line) kept as far as written.
TEST(HostileKeys, ControlCAtEveryPollOfPassesTwoAndThree) {
  for (const std::string_view suffix : {".000", ".00Z", ".00X", ".00Y", ".0Z0", ".0ZZ"}) {
    SCOPED_TRACE(suffix);
    const std::string typed = "PROG" + std::string(suffix);
    // The undisturbed run gives the files to compare with and the number of polls to go through.
    const HostRun clean(kSmallSource, typed);
    ASSERT_EQ(clean.status, kExitClean);
    const std::optional<std::string> cleanHex = clean.File(0, "PROG.HEX");
    const std::optional<std::string> cleanPrn = clean.File(0, "PROG.PRN");
    // Index 2 is the second place after the dot, the HEX drive.
    const bool withHex = suffix[2] != 'Z';
    // The small source has five lines, so with a HEX file polls 1 to 5 belong to pass 2. Without
    // one, pass 2 does not poll and the first poll is already that of pass 3.
    const std::uint64_t pass2Polls = withHex ? 5 : 0;  // one a line
    const std::uint64_t polls = clean.os.KeyPolls();
    ASSERT_GT(polls, pass2Polls);
    // One poll more than the clean run makes: that key is never read, and the run has to end as if
    // it were not there.
    for (std::uint64_t poll = 1; poll <= polls + 1; ++poll) {
      SCOPED_TRACE(poll);
      const HostRun run(kSmallSource, typed, [poll](MemoryOs& os) { os.PressKeyAfterPolls(poll, kControlC); });
      EXPECT_EQ(*run.File(0, "PROG.H51"), kSmallSource);
      // Wherever the run is stopped, its files must be closed.
      EXPECT_EQ(run.os.OpenFiles(), 0U);
      if (poll > polls) {
        EXPECT_EQ(run.status, kExitClean);
        continue;
      }
      EXPECT_EQ(run.status, kExitAborted);
      EXPECT_TRUE(std::string_view(run.os.Console()).ends_with(kTerminated)) << Tail(run.os.Console());
      const std::optional<std::string> hex = run.File(0, "PROG.HEX");
      // Up to the last poll of pass 2 the HEX file is incomplete and must be gone; afterwards it
      // must equal that of the clean run.
      if (poll <= pass2Polls || !withHex) {
        EXPECT_FALSE(hex);
      } else {
        EXPECT_EQ(hex, cleanHex);
      }
      const std::optional<std::string> prn = run.File(0, "PROG.PRN");
      if (prn) {
        ASSERT_TRUE(cleanPrn);
        EXPECT_EQ(prn->size() % 128, 0U);
        // A listing that was kept must match the clean one from its first character on, so 1AH
        // padding after the break would be noticed.
        EXPECT_EQ(cleanPrn->compare(0, prn->size(), *prn), 0) << "not the start of the listing";
      }
      // No file other than the two outputs may be new, and none may be changed or removed.
      for (const std::string& change : run.Changes()) {
        EXPECT_TRUE(change == "0:PROG.HEX" || change == "0:PROG.PRN") << change;
      }
    }
  }
}

TEST(HostileKeys, ControlSAtEveryPollOnlyPauses) {
  const HostRun clean(kSmallSource, "PROG.00X");
  ASSERT_EQ(clean.status, kExitClean);
  const std::uint64_t polls = clean.os.KeyPolls();
  // The step of 7 tries polls 1, 8, 15 and so on.
  for (std::uint64_t poll = 1; poll <= polls; poll += 7) {
    SCOPED_TRACE(poll);
    const HostRun run(kSmallSource, "PROG.00X", [poll](MemoryOs& os) {
      // Both keys are due at the same poll, Control-S first, so the pause finds the key that ends
      // it already waiting.
      os.PressKeyAfterPolls(poll, kControlS);
      os.PressKeyAfterPolls(poll, 'x');  // resumes
    });
    EXPECT_EQ(run.status, kExitClean);
    // The same console text also means that neither key was echoed.
    EXPECT_EQ(run.os.Console(), clean.os.Console());
    EXPECT_EQ(run.Changes(), clean.Changes());
  }
}

}  // namespace
}  // namespace trevanik::testing
