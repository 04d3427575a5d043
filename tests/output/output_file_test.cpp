// output_file_test.cpp - the output file and its 128-character record: padding, write and create failures
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "output/output_file.h"
#include "support/harness.h"

namespace trevanik {
namespace {

// OUT.TST on drive 0 of its own in-memory host.
class OutputFileTest : public ::testing::Test {
 protected:
  // FileHandle keeps a fixed 8-character name and 3-character type filled up with blanks, so OUT
  // is followed by five of them. The drive stays at its default, which the host takes as drive 0.
  OutputFileTest() {
    name_.name = {'O', 'U', 'T', ' ', ' ', ' ', ' ', ' '};
    name_.type = {'T', 'S', 'T'};
  }
  // A failed assertion returns from this helper only, not from the test that called it.
  void Create() { ASSERT_TRUE(file_.Create(os_, name_)); }
  void Append(const std::string& text) {
    for (char c : text) file_.Append(c);
  }
  std::string Contents() const { return os_.FileContents(0, "OUT.TST").value_or("<no file>"); }
  // The file being made, under its hidden name beside OUT.TST.
  std::string Made() const {
    for (const std::string& name : os_.FileNames(0)) {
      if (name.starts_with(".OUT.TST.")) return *os_.FileContents(0, name);
    }
    return "<none made>";
  }

  MemoryOs os_;
  FileHandle name_;
  OutputFile file_;
};

std::string Characters(std::size_t n) {
  std::string text;
  // The letters run from A to Z and start over, so a lost, doubled or swapped character changes
  // the text.
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

TEST_F(OutputFileTest, FinishPadsWithAtLeastOne1AHAndCloses) {
  struct Case {
    std::size_t characters;
    std::size_t fileSize;
  };
  // The size is the next multiple of 128 above the character count: 127 characters take one 1AH,
  // 128 take a whole further record of them, and 300 take 84 to reach 384.
  const Case cases[] = {{0, 128}, {1, 128}, {127, 128}, {128, 256}, {129, 256}, {300, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    // The same OutputFile serves every case, so Create has to work again after a Commit, and from
    // the second case on the Commit replaces an existing OUT.TST.
    Create();
    Append(Characters(c.characters));
    file_.Finish();
    const std::string expected = Characters(c.characters) + std::string(c.fileSize - c.characters, '\x1a');
    EXPECT_EQ(Made(), expected);
    EXPECT_TRUE(file_.Commit());
    EXPECT_EQ(Contents(), expected);
    // A single name on the drive shows that the hidden file is gone once committed.
    EXPECT_EQ(os_.FileNames(0), std::vector<std::string>{"OUT.TST"});
    EXPECT_EQ(os_.OpenFiles(), 0u);
  }
}

TEST_F(OutputFileTest, FullRecordIsWrittenAtOnce) {
  Create();
  Append(Characters(127));
  // 127 characters are still held in memory; the file exists but has no record yet.
  EXPECT_EQ(Made(), "");
  file_.Append('!');
  EXPECT_EQ(Made(), Characters(127) + "!");
  // The record is empty again here, so 128 of the 200 characters go out and 72 stay held: 128 +
  // 128 = 256.
  file_.AppendText(Characters(200));
  EXPECT_EQ(Made().size(), 256u);
}

// The old file stays whole until the new one is committed; a file
// discarded, finished or not, leaves it as it was and nothing beside it.
TEST_F(OutputFileTest, TheOldFileStaysUntilTheCommit) {
  // Of 300 characters two records are written and 44 are held. The first round discards with those
  // 44 pending, the second after the padded third record went out.
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished);
    os_.AddFile(0, "OUT.TST", "old");
    Create();
    Append(Characters(300));
    if (finished) file_.Finish();
    EXPECT_EQ(Contents(), "old");
    file_.Discard();
    EXPECT_EQ(Contents(), "old");
    EXPECT_EQ(os_.FileNames(0), std::vector<std::string>{"OUT.TST"});
    EXPECT_EQ(os_.OpenFiles(), 0u);
  }
  Create();
  Append(Characters(300));
  EXPECT_TRUE(file_.Commit());  // cut short: the records written so far
  EXPECT_EQ(Contents(), Characters(256));
}

TEST_F(OutputFileTest, AFailedWriteFailsTheFileWhichIsDiscarded) {
  Create();
  // The limit is set after Create, so that making the file succeeds and the first record is what
  // fails.
  os_.SetDiskCapacity(0);
  Append(Characters(127));
  EXPECT_FALSE(file_.Failed());
  file_.Append('!');
  EXPECT_TRUE(file_.Failed());
  // With room on the disk again, a full disk can no longer be what stops a write.
  os_.SetDiskCapacity(1 << 20);
  file_.AppendText(Characters(300));  // nothing more is written once it failed
  // Created stays true after a failed write, because there is still a file for Discard to remove.
  EXPECT_TRUE(file_.Created());
  file_.Discard();
  EXPECT_TRUE(os_.FileNames(0).empty());
  EXPECT_EQ(os_.OpenFiles(), 0u);
}

TEST_F(OutputFileTest, AFailedPaddingWriteFailsTheFileAndLeavesItToDiscard) {
  Create();
  // There is room for exactly one record. END opens the second, which is not written until Finish
  // pads it, so the failure comes from Finish.
  os_.SetDiskCapacity(128);
  Append(Characters(128));
  Append("END");
  file_.Finish();
  EXPECT_TRUE(file_.Failed());
  // Finish does not close the file when its write fails; the caller has to call Discard for that.
  EXPECT_EQ(os_.OpenFiles(), 1u);
  file_.Discard();
  EXPECT_EQ(os_.OpenFiles(), 0u);
}

TEST_F(OutputFileTest, AFileThatCouldNotBeCreatedIsNotDeleted) {
  os_.AddFile(0, "OUT.TST", "kept");
  os_.SetDriveReadOnly(0);
  EXPECT_FALSE(file_.Create(os_, name_));
  EXPECT_FALSE(file_.Created());
  // After a failed Create, Discard must leave the drive alone, since the OUT.TST found there is
  // the earlier file.
  file_.Discard();
  EXPECT_EQ(Contents(), "kept");
}

// Write and create failures.
struct OutputFailureCase {
  const char* name;
  // The three places after the dot give the source drive, the HEX drive and the listing
  // destination. Z in the second or third place means no such file.
  const char* typedSuffix;
  std::function<void(MemoryOs&)> setup;
  const char* message;
  bool hexLeft;
  bool prnLeft;
};

// 80 NOPs give a HEX file of two records (five data records, end record).
std::string EightyNops() {
  std::string source;
  for (int i = 0; i < 80; ++i) source += " NOP\r\n";
  return source + " END\r\n";
}

// 81 lines of 6 characters make 486. The source lies on the same disk, so its size counts against
// the capacity.
const std::size_t kSourceSize = EightyNops().size();

// The HEX text is 5 * 45 + 13 = 238 characters, padded to 256. Room for 0 or 128 more than the
// source fails its first or second record; room for 384 takes the whole HEX file and one listing
// record, and the second listing record fails.
const OutputFailureCase kFailureCases[] = {
    {"FirstHexRecord", ".00Z", [](MemoryOs& os) { os.SetDiskCapacity(kSourceSize); },
     "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n", false, false},
    {"SecondHexRecord", ".00Z", [](MemoryOs& os) { os.SetDiskCapacity(kSourceSize + 128); },
     "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n", false, false},
    {"PrnRecordAfterTheHexFile", ".000", [](MemoryOs& os) { os.SetDiskCapacity(kSourceSize + 256 + 128); },
     "\r\nCANNOT WRITE PROG.PRN - Assembly aborted\r\n", false, false},  // no HEX file of a failed run
    {"HexOnAReadOnlyDrive", ".00Z", [](MemoryOs& os) { os.SetDriveReadOnly(0); },
     "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n", false, false},
    {"PrnOnAReadOnlyDrive", ".0Z0", [](MemoryOs& os) { os.SetDriveReadOnly(0); },
     "\r\nCANNOT WRITE PROG.PRN - Assembly aborted\r\n", false, false},
};

void PrintTo(const OutputFailureCase& c, std::ostream* os) { *os << c.name; }

class OutputFailureTest : public ::testing::TestWithParam<OutputFailureCase> {};

TEST_P(OutputFailureTest, AbortsAndDeletesTheFile) {
  const OutputFailureCase& c = GetParam();
  const testing::AssemblyRun run = testing::Assemble(EightyNops(), c.typedSuffix, c.setup);
  EXPECT_EQ(run.status, kExitAborted);
  // Without this check the subtraction below could wrap around on a short console text and substr
  // would throw.
  ASSERT_GE(run.console.size(), std::string_view(c.message).size());
  EXPECT_EQ(run.console.substr(run.console.size() - std::string_view(c.message).size()), c.message);
  EXPECT_EQ(run.hex.has_value(), c.hexLeft);
  EXPECT_EQ(run.prn.has_value(), c.prnLeft);
  EXPECT_EQ(run.console.find("ERROR(S) FOUND"), std::string::npos);
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Failures, OutputFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFailure, MissingDriveForTheHexFile) {
  MemoryOs os;
  os.AddFile(0, "PROG.H51", " NOP\r\n END\r\n");
  os.SetDriveMissing(2);
  // The 2 sends the HEX file to the missing drive, and Z leaves out the listing.
  os.TypeKeys("PROG.02Z\r");
  EXPECT_EQ(RunAssembler(os), kExitAborted);
  EXPECT_NE(os.Console().find("\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n"), std::string::npos);
  EXPECT_TRUE(os.FileNames(2).empty());
  EXPECT_EQ(os.OpenFiles(), 0u);
}

TEST(OutputFailure, MissingDriveForTheListing) {
  MemoryOs os;
  os.AddFile(0, "PROG.H51", " NOP\r\n END\r\n");
  os.SetDriveMissing(3);
  os.TypeKeys("PROG.003\r");
  EXPECT_EQ(RunAssembler(os), kExitAborted);
  EXPECT_NE(os.Console().find("\r\nCANNOT WRITE PROG.PRN - Assembly aborted\r\n"), std::string::npos);
  EXPECT_FALSE(os.FileContents(0, "PROG.HEX").has_value());  // finished in pass 2, but the run failed
  // The source alone is left, so no hidden file of the HEX output remains either.
  EXPECT_EQ(os.FileNames(0), std::vector<std::string>{"PROG.H51"});
  EXPECT_TRUE(os.FileNames(3).empty());
}

}  // namespace
}  // namespace trevanik
