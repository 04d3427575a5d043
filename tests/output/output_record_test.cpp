// output_record_test.cpp - the 128-character output record: padding, write and create failures
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "output/output_record.h"
#include "support/harness.h"

namespace trevanik {
namespace {

// A context writing OUT.TST on drive 0 of its own in-memory host.
class OutputRecordTest : public ::testing::Test {
 protected:
  // The name goes straight into the context's driver state, because AppendOutput and FinishOutput
  // take the context and no file of their own.
  OutputRecordTest() : ctx_(os_) {
    FileHandle& file = ctx_.driver.outputFile;
    file.name = {'O', 'U', 'T', ' ', ' ', ' ', ' ', ' '};
    file.type = {'T', 'S', 'T'};
  }
  void Create() {
    // The file is made on the host directly, so the two flags below have to be set by hand to make
    // the context say that it is open and exists.
    ASSERT_TRUE(os_.FileCreate(ctx_.driver.outputFile));
    ctx_.driver.outputOpen = true;
    ctx_.driver.outputCreated = true;
  }
  void Append(const std::string& text) {
    for (char c : text) AppendOutput(ctx_, c);
  }
  std::string Contents() const { return os_.FileContents(0, "OUT.TST").value_or("<no file>"); }

  // Declared before ctx_, which is constructed from it; members are initialised in this order and
  // destroyed in the reverse one.
  MemoryOs os_;
  RunContext ctx_;
};

std::string Characters(std::size_t n) {
  std::string text;
  // The alphabet repeats after 26 characters, a period that does not divide 128, so two
  // neighbouring records never look the same.
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

TEST_F(OutputRecordTest, FinishPadsWithAtLeastOne1AH) {
  struct Case {
    std::size_t characters;
    std::size_t fileSize;
  };
  // An exactly full last record still gets padding: 128 characters give 256, with 128 times 1AH.
  // 129 give 256 as well, with 127 of them.
  const Case cases[] = {{0, 128}, {1, 128}, {127, 128}, {128, 256}, {129, 256}, {300, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    Create();
    // A new record for each case, so that no characters or fill count of the case before reach
    // this one.
    ctx_.output = OutputRecord{};
    Append(Characters(c.characters));
    FinishOutput(ctx_);
    // FinishOutput writes the padded record but leaves the file open; closing it is a separate
    // step.
    ASSERT_TRUE(os_.FileClose(ctx_.driver.outputFile));
    const std::string expected = Characters(c.characters) + std::string(c.fileSize - c.characters, '\x1a');
    EXPECT_EQ(Contents(), expected);
    EXPECT_EQ(ctx_.output.fill, 0u);
  }
}

TEST_F(OutputRecordTest, FullRecordIsWrittenAtOnce) {
  Create();
  Append(Characters(127));
  // "" means that the file exists without a record; a file not there would give "<no file>".
  EXPECT_EQ(Contents(), "");
  AppendOutput(ctx_, '!');
  EXPECT_EQ(Contents(), Characters(127) + "!");
  // The fill count is back at 0, so the next character starts a new record.
  EXPECT_EQ(ctx_.output.fill, 0u);
}

TEST_F(OutputRecordTest, FailedWriteAbortsAndDeletesTheFile) {
  Create();
  // Set after Create, so the failure is that of the record write and not of making the file.
  os_.SetDiskCapacity(0);
  Append(Characters(127));
  // Caught by hand because the exit status is checked too. ADD_FAILURE is reached only if the
  // 128th character is taken without an exception.
  try {
    AppendOutput(ctx_, '!');
    ADD_FAILURE() << "the run went on after a failed write";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kExitAborted);
  }
  EXPECT_EQ(os_.Console(), "\r\nCANNOT WRITE OUT.TST - Assembly aborted\r\n");
  EXPECT_FALSE(os_.FileContents(0, "OUT.TST").has_value());
  // The abort has to close the file as well as delete it.
  EXPECT_EQ(os_.OpenFiles(), 0u);
}

TEST_F(OutputRecordTest, FailedPaddingWriteAborts) {
  Create();
  // The first record just fits. The three characters of END wait in the second, so the write that
  // fails is the one FinishOutput makes.
  os_.SetDiskCapacity(128);
  Append(Characters(128));
  Append("END");
  EXPECT_THROW(FinishOutput(ctx_), ProgramEnd);
  EXPECT_FALSE(os_.FileContents(0, "OUT.TST").has_value());
}

// Write and create failures.
struct OutputFailureCase {
  const char* name;
  // Source drive, HEX drive and listing destination, in this order after the dot; Z in one of the
  // last two suppresses that output.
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

// 80 * 6 characters for the NOP lines and 6 for END are 486, which the disk already holds when the
// run starts.
const std::size_t kSourceSize = EightyNops().size();

// The limits leave room for 0, 1 and 3 records beside the source. As the HEX file takes two, the
// third limit lets one listing record through and fails the next.
const OutputFailureCase kFailureCases[] = {
    {"FirstHexRecord", ".00Z", [](MemoryOs& os) { os.SetDiskCapacity(kSourceSize); },
     "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n", false, false},
    {"SecondHexRecord", ".00Z", [](MemoryOs& os) { os.SetDiskCapacity(kSourceSize + 128); },
     "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n", false, false},
    {"PrnRecordAfterTheHexFile", ".000", [](MemoryOs& os) { os.SetDiskCapacity(kSourceSize + 256 + 128); },
     "\r\nCANNOT WRITE PROG.PRN - Assembly aborted\r\n", true, false},
    {"HexOnAReadOnlyDrive", ".00Z", [](MemoryOs& os) { os.SetDriveReadOnly(0); },
     "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n", false, false},
    {"PrnOnAReadOnlyDrive", ".0Z0", [](MemoryOs& os) { os.SetDriveReadOnly(0); },
     "\r\nCANNOT WRITE PROG.PRN - Assembly aborted\r\n", false, false},
};

// GoogleTest finds this by argument-dependent lookup and shows the case name when a test fails, in
// place of the bytes of the struct.
void PrintTo(const OutputFailureCase& c, std::ostream* os) { *os << c.name; }

class OutputFailureTest : public ::testing::TestWithParam<OutputFailureCase> {};

TEST_P(OutputFailureTest, AbortsAndDeletesTheFile) {
  const OutputFailureCase& c = GetParam();
  const testing::AssemblyRun run = testing::Assemble(EightyNops(), c.typedSuffix, c.setup);
  EXPECT_EQ(run.status, kExitAborted);
  // Guards the unsigned subtraction in the next check against a console text shorter than the
  // message.
  ASSERT_GE(run.console.size(), std::string_view(c.message).size());
  EXPECT_EQ(run.console.substr(run.console.size() - std::string_view(c.message).size()), c.message);
  EXPECT_EQ(run.hex.has_value(), c.hexLeft);
  EXPECT_EQ(run.prn.has_value(), c.prnLeft);
  // An aborted run prints no error summary.
  EXPECT_EQ(run.console.find("ERROR(S) FOUND"), std::string::npos);
}

// The suffix must be unique within the suite and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Failures, OutputFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFailure, MissingDriveForTheHexFile) {
  MemoryOs os;
  os.AddFile(0, "PROG.H51", " NOP\r\n END\r\n");
  os.SetDriveMissing(2);
  // HEX to drive 2, which is missing, and no listing.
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
  // The HEX file goes to drive 0 and the listing to the missing drive 3, so the failure comes only
  // with the listing.
  os.TypeKeys("PROG.003\r");
  EXPECT_EQ(RunAssembler(os), kExitAborted);
  EXPECT_NE(os.Console().find("\r\nCANNOT WRITE PROG.PRN - Assembly aborted\r\n"), std::string::npos);
  EXPECT_TRUE(os.FileContents(0, "PROG.HEX").has_value());  // finished in pass 2
  EXPECT_TRUE(os.FileNames(3).empty());
}

}  // namespace
}  // namespace trevanik
