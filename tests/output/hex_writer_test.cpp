// hex_writer_test.cpp - the Intel HEX object file of pass 2, read back by two readers
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik {
namespace {

using Memory = std::map<std::uint32_t, std::uint8_t>;

// A run of bytes from one address upward.
struct Run {
  std::uint32_t address;
  std::vector<std::uint8_t> bytes;
};

// Lays the runs into one map, byte by byte. Addresses outside every run get no entry, so a gap
// left by DS differs from a stored 00H when two images are compared. Where runs overlap, the later
// one wins.
Memory ImageOf(const std::vector<Run>& runs) {
  Memory memory;
  for (const Run& run : runs) {
    // The index is added to the start address: {0x0100, {0x80, 0xFE}} gives memory[0x0100] = 80H
    // and memory[0x0101] = FEH.
    for (std::size_t i = 0; i < run.bytes.size(); ++i) memory[run.address + static_cast<std::uint32_t>(i)] = run.bytes[i];
  }
  return memory;
}

// Both ends are included, so Counting(0, 19) is twenty bytes. When from is greater than to, the
// result is empty.
std::vector<std::uint8_t> Counting(std::uint8_t from, std::uint8_t to) {
  std::vector<std::uint8_t> bytes;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0, and the loop would not
  // end for to = 255.
  for (int b = from; b <= to; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

// The records, then 1AH up to the next multiple of 128 (a whole record of
// 1AH when the records end on a boundary).
std::string Padded(const std::string& records) {
  // The + 1 after the division always leaves room for padding. 30 characters of records give (0 +
  // 1) * 128 = 128, and exactly 128 characters give (1 + 1) * 128 = 256.
  const std::size_t length = (records.size() / 128 + 1) * 128;
  return records + std::string(length - records.size(), '\x1a');
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch directory of its own for every use.
class ScratchDirectory {
 public:
  // The random number keeps test processes that run side by side out of each other's files. The
  // directory exists once the constructor returns, so callers can open files in it at once.
  ScratchDirectory() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("trevanik-hex-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    // The overload with an error code reports a failed removal without throwing, as an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The shell returns 0 only when both programs are found, because && stops at the first one
// missing.
bool HaveSrecord() { return std::system("command -v srec_cat >/dev/null 2>&1 && command -v srec_info >/dev/null 2>&1") == 0; }

// srec_info must accept the file; srec_cat rewrites it one byte per record,
// which gives the memory image as srecord reads it. The 1AH padding is left
// in the file: srecord accepts it.
Memory ReadWithSrecord(const std::string& hex) {
  ScratchDirectory dir;
  const auto input = dir.path() / "prog.hex";
  const auto output = dir.path() / "bytes.hex";
  const auto errors = dir.path() / "errors.txt";
  {
    // The inner block closes the stream, and so flushes the text to disk, before srec_info opens
    // the file by name.
    std::ofstream out(input, std::ios::binary);
    out << hex;
  }
  // Messages go to errors.txt so that a failing check can show them through ReadFile. The paths
  // are in single quotes to keep blanks in the temporary path from splitting the command.
  const std::string info = "srec_info '" + input.string() + "' -Intel >/dev/null 2>'" + errors.string() + "'";
  // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and this
  // function returns a Memory.
  EXPECT_EQ(std::system(info.c_str()), 0) << ReadFile(errors);
  const std::string cat = "srec_cat '" + input.string() + "' -Intel -o '" + output.string() +
                          "' -Intel -address-length=2 -output_block_size=1 2>'" + errors.string() + "'";
  EXPECT_EQ(std::system(cat.c_str()), 0) << ReadFile(errors);

  Memory memory;
  std::istringstream lines(ReadFile(output));
  std::string line;
  while (std::getline(lines, line)) {
    // With one byte per record a line is :01, four address digits, two type digits, two data
    // digits and two checksum digits, 13 characters in all. In :01000000748B the address 0000 is
    // at 3, the type 00 at 7 and the byte 74 at 9. The end record has a count of 00 and is passed
    // over. A CR left by getline only makes the line longer, hence >= 13.
    if (line.size() >= 13 && line.compare(0, 3, ":01") == 0 && line.compare(7, 2, "00") == 0) {
      memory[static_cast<std::uint32_t>(std::stoul(line.substr(3, 4), nullptr, 16))] =
          static_cast<std::uint8_t>(std::stoul(line.substr(9, 2), nullptr, 16));
    }
  }
  return memory;
}

// One source with its result in two forms: the exact text of the records and the memory they
// describe. The two are independent, so a change in where records are cut alters only the text.
// OrgCutsContiguousBytes has two data records but a single run.
struct HexCase {
  const char* name;
  const char* source;
  // The last two digits of a record bring the sum of its bytes to 0 modulo 256. For
  // :02000000744149 the sum 02 + 74 + 41 is B7H, and 100H - B7H = 49H.
  std::string records;  // every record, CR LF each, before the padding
  std::vector<Run> image;
  // The address carried by the end record, taken from the operand of END and 0 without one. END
  // 1234H gives :00123401B9.
  std::uint16_t startAddress;
};

// 38 bytes: records of 16, 16 and 6 bytes and the end record fill exactly
// 45 + 45 + 25 + 13 = 128 characters.
constexpr const char* kThirtyEightBytes =
    " DB 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19\r\n DB 20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37\r\n END\r\n";

// clang-format off
const HexCase kHexCases[] = {
    {"OneInstruction", " MOV A,#41H\r\n END\r\n",
     ":02000000744149\r\n:00000001FF\r\n", {{0x0000, {0x74, 0x41}}}, 0x0000},
    {"EndAloneWithAddress", " END 0100H\r\n",
     ":00010001FE\r\n", {}, 0x0100},
    {"ShortJumpToItself", " ORG 0100H\r\n SJMP $\r\n END\r\n",
     ":0201000080FE7F\r\n:00000001FF\r\n", {{0x0100, {0x80, 0xFE}}}, 0x0000},
    {"TwentyBytesSplitAtSixteen", " DB 0,1,2,3,4,5,6\r\n DB 7,8,9,10,11,12,13\r\n DB 14,15,16,17,18,19\r\n END\r\n",
     ":10000000000102030405060708090A0B0C0D0E0F78\r\n:0400100010111213A6\r\n:00000001FF\r\n",
     {{0x0000, Counting(0, 19)}}, 0x0000},
    {"OrgCutsContiguousBytes", " LJMP 1234H\r\n ORG 0003H\r\n MOV A,#55H\r\n END\r\n",
     ":03000000021234B5\r\n:02000300745532\r\n:00000001FF\r\n",
     {{0x0000, {0x02, 0x12, 0x34, 0x74, 0x55}}}, 0x0000},
    {"DbOfTwentyBytesAt0008", " ORG 0008H\r\n DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\r\n NOP\r\n END\r\n",
     ":100008000102030405060708090A0B0C0D0E0F1060\r\n:05001800111213140099\r\n:00000001FF\r\n",
     {{0x0008, Counting(1, 20)}, {0x001C, {0x00}}}, 0x0000},
    {"DsZeroEndsTheRecord", " NOP\r\n DS 0\r\n NOP\r\n END\r\n",
     ":0100000000FF\r\n:0100010000FE\r\n:00000001FF\r\n", {{0x0000, {0x00, 0x00}}}, 0x0000},
    {"DsLeavesAGap", " NOP\r\n DS 2\r\n NOP\r\n END\r\n",
     ":0100000000FF\r\n:0100030000FC\r\n:00000001FF\r\n", {{0x0000, {0x00}}, {0x0003, {0x00}}}, 0x0000},
    {"SkippedRegionNeitherAddsNorCuts", " NOP\r\n IF 0\r\n MOV A,#1\r\n DB 1,2,3\r\n ENDIF\r\n NOP\r\n END\r\n",
     ":020000000000FE\r\n:00000001FF\r\n", {{0x0000, {0x00, 0x00}}}, 0x0000},
    {"OrgInASkippedRegionHasNoEffect", " NOP\r\n IF 0\r\n ORG 0040H\r\n ENDIF\r\n NOP\r\n END\r\n",
     ":020000000000FE\r\n:00000001FF\r\n", {{0x0000, {0x00, 0x00}}}, 0x0000},
    {"LinesWithoutBytesKeepTheRecord", " NOP\r\n; comment\r\nX EQU 5\r\n\r\n MOV A,#X\r\n END 1234H\r\n",
     ":0300000000740584\r\n:00123401B9\r\n",
     {{0x0000, {0x00, 0x74, 0x05}}}, 0x1234},
    {"EndRecordOnARecordBoundary", kThirtyEightBytes,
     ":10000000000102030405060708090A0B0C0D0E0F78\r\n:10001000101112131415161718191A1B1C1D1E1F68\r\n"
     ":060020002021222324250B\r\n:00000001FF\r\n",
     {{0x0000, Counting(0, 37)}}, 0x0000},
};
// clang-format on

void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

class HexWriterTest : public ::testing::TestWithParam<HexCase> {};

// Checks each case three ways: against the literal text, through the test suite's own parser, and
// through srecord. The text comparison alone would miss a wrong expectation typed into the table,
// which the two readers catch.
TEST_P(HexWriterTest, WritesTheRecordsAndReadsBack) {
  const HexCase& c = GetParam();
  const testing::AssemblyRun run = testing::Assemble(c.source, ".00Z");
  ASSERT_EQ(run.status, kExitClean) << run.console;
  // Stops the test here, since the optional is dereferenced from the next line on.
  ASSERT_TRUE(run.hex.has_value());
  EXPECT_EQ(*run.hex, Padded(c.records));
  EXPECT_EQ(run.hex->size() % 128, 0u);

  std::string error;
  const std::optional<testing::HexImage> image = testing::ParseIntelHex(*run.hex, &error);
  ASSERT_TRUE(image.has_value()) << error;
  EXPECT_EQ(image->memory, ImageOf(c.image));
  EXPECT_EQ(image->startAddress, c.startAddress);

  // Missing tools fail the test instead of skipping it. The check stands before the early return,
  // so it holds for the case without data too.
  ASSERT_TRUE(HaveSrecord()) << "srec_cat and srec_info (Debian package srecord) are needed";
  if (c.image.empty()) return;  // srecord refuses a file without data records
  EXPECT_EQ(ReadWithSrecord(*run.hex), ImageOf(c.image));
}

// The case name becomes part of the test name, so names in the table must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Examples, HexWriterTest, ::testing::ValuesIn(kHexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HexWriterPadding, RecordsEndingOnABoundaryGetAWholeRecordOfPadding) {
  const testing::AssemblyRun run = testing::Assemble(kThirtyEightBytes, ".00Z");
  ASSERT_TRUE(run.hex.has_value());
  // A fatal check, because substr(128) below throws if the text is shorter than 128 characters.
  ASSERT_EQ(run.hex->size(), 256u);
  EXPECT_EQ(run.hex->substr(128), std::string(128, '\x1a'));
  // The end record is 13 characters long, and 115 + 13 = 128 puts its LF in the last place of the
  // first 128.
  EXPECT_EQ(run.hex->substr(115, 13), ":00000001FF\r\n");
}

// No data record crosses FFFFH: it ends there, and the bytes that wrap
// start a record at 0000H, so every file is valid Intel HEX. The line that
// runs off the top carries V.
// Bytes beyond FFFFH are not placed: no record reaches 0000H by a wrap,
// whether a statement runs over the top or begins there.
TEST(HexWriterAddresses, NoByteWrapsToTheBottomOfMemory) {
  // Only FFFEH and FFFFH remain for four bytes, so 01 and 02 are written, and 03 and 04 appear in
  // neither the record nor the listing line.
  const testing::AssemblyRun run = testing::Assemble(" ORG 0FFFEH\r\n DB 1,2,3,4\r\n END\r\n", ".000");
  ASSERT_TRUE(run.hex.has_value());
  EXPECT_EQ(*run.hex, Padded(":02FFFE000102FE\r\n:00000001FF\r\n"));
  EXPECT_EQ(run.status, kExitFaulty);
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_NE(run.prn->find("V FFFE 0102      DB 1,2,3,4\r\n"), std::string::npos) << *run.prn;
  // In each source one statement fills memory exactly up to FFFFH and the next begins past it:
  // FFF8H + 8, FFFDH + 3 and FFF0H + 10H are all 10000H. The third gets there with DS, which
  // writes no bytes.
  for (const char* source : {" ORG 0FFF8H\r\n DB 1,2,3,4,5,6,7,8\r\n DB 9\r\n END\r\n",
                             " ORG 0FFFDH\r\n LJMP 1234H\r\n MOV A,#1\r\n END\r\n",
                             " ORG 0FFF0H\r\n DS 10H\r\n DB 5\r\n END\r\n"}) {
    const testing::AssemblyRun across = testing::Assemble(source, ".00Z");
    EXPECT_EQ(across.status, kExitFaulty) << source;
    ASSERT_TRUE(across.hex.has_value());
    std::string why;
    const auto image = testing::ParseIntelHex(*across.hex, &why);
    ASSERT_TRUE(image.has_value()) << why;
    EXPECT_EQ(image->memory.count(0x0000), 0u) << source;
    // The second address matters for MOV A,#1, whose two bytes would land on 0000H and 0001H.
    EXPECT_EQ(image->memory.count(0x0001), 0u) << source;
  }
}

TEST(HexWriterAddresses, ManyRecordsSpanSeveralOutputRecords) {
  // 64 NOPs and 64 MOV A,#n: 12 data records of 16 bytes, 45 characters each.
  std::string source;
  for (int i = 0; i < 64; ++i) source += " NOP\r\n";
  for (int i = 0; i < 64; ++i) source += " MOV A,#" + std::to_string(i) + "\r\n";
  source += " END\r\n";
  const testing::AssemblyRun run = testing::Assemble(source, ".00Z");
  ASSERT_TRUE(run.hex.has_value());
  // 12 * 45 + 13 = 553 characters of records; 553 / 128 is 4, so the file has (4 + 1) * 128 = 640.
  EXPECT_EQ(run.hex->size(), ((12 * 45 + 13) / 128 + 1) * 128);
  const std::optional<testing::HexImage> image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->dataRecords, 12);
  // 64 one-byte NOPs and 64 two-byte MOVs make 192 bytes, or 12 * 16. The check is fatal because
  // at() below throws for a missing address.
  ASSERT_EQ(image->memory.size(), 192u);
  EXPECT_EQ(image->memory.at(63), 0x00);
  // Address 63 is the last NOP, 64 the opcode of the first MOV, and 191 the operand of the last
  // MOV, 63.
  EXPECT_EQ(image->memory.at(64), 0x74);
  EXPECT_EQ(image->memory.at(191), 63);
  ASSERT_TRUE(HaveSrecord());
  EXPECT_EQ(ReadWithSrecord(*run.hex), image->memory);
}

TEST(HexWriterOptions, NoHexFileWithTheLetterZ) {
  const testing::AssemblyRun run = testing::Assemble(" NOP\r\n END\r\n", ".0ZZ");
  EXPECT_EQ(run.status, kExitClean);
  EXPECT_FALSE(run.hex.has_value());
  // Pass 2 is left out altogether, not run with its output dropped: its message never reaches the
  // console.
  EXPECT_EQ(run.console.find("PASS # 2"), std::string::npos);
}

TEST(HexWriterOptions, HexOnAnotherDrive) {
  MemoryOs os;
  os.AddFile(0, "PROG.H51", " MOV A,#41H\r\n END\r\n");
  // The second character after the dot chooses the drive of the HEX file. The 2 sends it to drive
  // 2, while the source is on drive 0.
  os.TypeKeys("PROG.02Z\r");
  EXPECT_EQ(RunAssembler(os), kExitClean);
  EXPECT_EQ(os.FileContents(2, "PROG.HEX"), Padded(":02000000744149\r\n:00000001FF\r\n"));
  EXPECT_FALSE(os.FileContents(0, "PROG.HEX").has_value());
  // Both the source and the HEX file must be closed by the time the assembler returns.
  EXPECT_EQ(os.OpenFiles(), 0u);
}

}  // namespace
}  // namespace trevanik
