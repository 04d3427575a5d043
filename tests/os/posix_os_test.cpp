// posix_os_test.cpp - the POSIX host's drives, files, printer, date and time
#include "os/posix_os.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "os/scratch_directory.h"

namespace trevanik {
namespace {

using testing::Exists;
using testing::Handle;
using testing::ReadFile;
using testing::WriteFile;

// `size` bytes that differ from record to record and from block to block.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The multiplied part repeats after 256 bytes, which is two records, so the quotient is added to
  // break the repeat. Byte 0 is 0, but byte 256 is 1792 + 1, which masks to 1, and byte 65536, the
  // start of the second 64 KiB, masks to 5. A record or block read from the wrong place therefore
  // shows up in a comparison.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Text shorter than a record leaves the rest NUL from the value initialisation, and text longer
// than a record is cut at its end.
Record RecordOf(std::string_view bytes) {
  Record record{};
  for (std::size_t i = 0; i < bytes.size() && i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(bytes[i]);
  return record;
}

// Copies by count, so NUL bytes stay in the string. `count` must not exceed the record's size,
// because nothing here checks it.
std::string Text(const Record& record, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(record.data()), count);
}

// Reads the whole file behind `file` record by record.
std::string ReadAll(PosixOs& os, FileHandle& file, std::vector<std::size_t>* counts = nullptr) {
  std::string data;
  Record record{};
  // A count of 0 is the end of the file and stops the loop. Appending just `n` bytes keeps the NUL
  // filling of a short last record out of the result.
  while (const std::size_t n = os.FileReadNext(file, record)) {
    data += Text(record, n);
    if (counts != nullptr) counts->push_back(n);
  }
  return data;
}

// The first record of the file that `file` names, or "" when it does not open.
std::string FirstRecord(PosixOs& os, FileHandle file) {
  // The handle is a copy, so the caller's own handle keeps its state. An empty file also gives "",
  // so a test that must tell the two apart has to call FileOpen itself.
  if (!os.FileOpen(file)) return {};
  Record record{};
  const std::size_t n = os.FileReadNext(file, record);
  os.FileClose(file);
  return Text(record, n);
}

class PosixFiles : public testing::ScratchDirectoryTest {
 protected:
  // Google Test constructs the fixture before SetUp and destroys it after TearDown, so this host
  // is made while the previous directory is still current. The tests depend on relative names
  // being looked up when a file is asked for, not when the host is made.
  PosixOs os_{PosixOs::Mode::kBatch};
};

// Each copy of PROG.H51 holds a different text, so the contents tell which directory was used. C
// and c are made side by side, which needs a file system that distinguishes case.
TEST_F(PosixFiles, DrivesAreTheCurrentDirectoryAndItsLetterSubdirectories) {
  WriteFile("PROG.H51", "current");
  std::filesystem::create_directory("A");
  WriteFile("A/PROG.H51", "upper A");
  std::filesystem::create_directory("b");
  WriteFile("b/PROG.H51", "lower b");
  std::filesystem::create_directory("C");
  WriteFile("C/PROG.H51", "upper C");
  std::filesystem::create_directory("c");
  WriteFile("c/PROG.H51", "lower c");
  WriteFile("E", "a file, not a directory");
  std::filesystem::create_directory("O");
  WriteFile("O/PROG.H51", "upper O");

  struct Case {
    std::uint8_t drive;
    const char* contents;  // "" when the drive has no such file
  } const cases[] = {
      {0,    "current"},
      {1,    "upper A"},
      {2,    "lower b"},
      {3,    "upper C"},  // upper case preferred
      {4,    ""},         // no D directory
      {5,    ""},         // E is not a directory
      {15,   "upper O"},
      {16,   ""},
      {'Z',  ""},
  };
  for (const Case& c : cases) {
    // The cast prints the drive as a number; a std::uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.drive));
    EXPECT_EQ(FirstRecord(os_, Handle(c.drive, "PROG", "H51")), c.contents);
  }
}

TEST_F(PosixFiles, CreateGoesToTheDriveDirectoryAndFailsOnAMissingDrive) {
  std::filesystem::create_directory("a");
  FileHandle onA = Handle(1, "PROG", "HEX");
  ASSERT_TRUE(os_.FileCreate(onA));
  // The final name is answered while the file is still being written, before the commit puts it
  // there.
  EXPECT_EQ(os_.HostFileName(onA, FilePlace::kOutput), "a/PROG.HEX");
  EXPECT_TRUE(os_.FileWriteNext(onA, RecordOf("on drive A")));
  EXPECT_TRUE(os_.FileClose(onA));
  EXPECT_TRUE(os_.FileCommit(onA));
  // Records are written whole, so the file holds these 10 characters and then 118 NULs. value_or
  // turns a missing file into a failed comparison instead of an exception.
  EXPECT_EQ(ReadFile("a/PROG.HEX").value_or("").substr(0, 10), "on drive A");

  FileHandle onD = Handle(4, "PROG", "HEX");
  EXPECT_FALSE(os_.FileCreate(onD));
  EXPECT_EQ(onD.host, -1);
  // A missing drive must neither fall back to the current directory nor have its directory made.
  EXPECT_FALSE(Exists("PROG.HEX"));
  EXPECT_FALSE(Exists("D"));
}

TEST_F(PosixFiles, OpenMatchesNamesIgnoringCase) {
  struct Case {
    std::vector<std::string> onDisk;
    const char* found;  // nullptr: the open fails
  } const cases[] = {
      {{"prog.h51"},             "prog.h51"},
      {{"Prog.H51", "PROG.H51"}, "PROG.H51"},  // the exact name first
      {{"prog.h51", "Prog.h51"}, "Prog.h51"},  // else the first in sorted order
      {{"PROG.H5"},              nullptr},
      {{"PROG.H51X"},            nullptr},
      {{"PROGX.H51"},            nullptr},
      {{"PROG"},                 nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk.front());
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
    // Each file contains its own name, so reading it back proves which one was opened. In the
    // third case neither name is exact, and Prog.h51 wins because 'P' (0x50) sorts before 'p'
    // (0x70).
    for (const std::string& name : c.onDisk) WriteFile(name, name);
    PosixOs os(PosixOs::Mode::kBatch);  // a host lists a directory once
    FileHandle file = Handle(0, "PROG", "H51");
    ASSERT_EQ(os.FileOpen(file), c.found != nullptr);
    if (c.found == nullptr) continue;
    EXPECT_EQ(os.HostFileName(file, FilePlace::kSource), c.found);
    EXPECT_EQ(ReadAll(os, file), c.found);
    EXPECT_TRUE(os.FileClose(file));
  }
}

TEST_F(PosixFiles, HostFileNameGivesThePathOnDiskOrWhereTheFileWouldBe) {
  std::filesystem::create_directory("B");
  WriteFile("B/prog.h51", "x");
  FileHandle file = Handle(2, "PROG", "H51");
  // Asked before the open, so the spelling has to come from the disk and not from an open file.
  // The same answer is expected again once the file is open.
  EXPECT_EQ(os_.HostFileName(file, FilePlace::kSource), "B/prog.h51");
  ASSERT_TRUE(os_.FileOpen(file));
  EXPECT_EQ(os_.HostFileName(file, FilePlace::kSource), "B/prog.h51");
  os_.FileClose(file);
  EXPECT_EQ(os_.HostFileName(Handle(2, "prog", "hex"), FilePlace::kOutput), "B/PROG.HEX");  // made upper case
  EXPECT_EQ(os_.HostFileName(Handle(0, "OTHER", "H51"), FilePlace::kSource), "OTHER.H51");
  EXPECT_EQ(os_.HostFileName(Handle(4, "PROG", "H51"), FilePlace::kSource), "D/PROG.H51");  // no such drive
  // Drive 0 as a directory is "./", although a file on it is named without that prefix, as
  // OTHER.H51 above.
  EXPECT_EQ(os_.DriveDirectoryName(0, FilePlace::kSource), "./");
  EXPECT_EQ(os_.DriveDirectoryName(2, FilePlace::kSource), "B/");
  EXPECT_EQ(os_.DriveDirectoryName(4, FilePlace::kOutput), "D/");
}

// A host told where the sources and the made files are: drive 0 of each
// is its directory, the drives A to O under it, and messages name them so.
TEST_F(PosixFiles, SourcesAndMadeFilesLiveInTheirOwnDirectories) {
  std::filesystem::create_directories("src/A");
  std::filesystem::create_directory("out");
  WriteFile("src/prog.h51", "own spelling");
  WriteFile("src/PROG.H51", "exact match");
  WriteFile("src/A/PROG.H51", "on drive A");
  // One directory is given without a closing slash and one with it; the names below must come out
  // with a single slash either way. The third string makes prog.h51 win over PROG.H51, the reverse
  // of the usual order in which the exact name comes first.
  PosixOs os(PosixOs::Mode::kBatch, {"src", "out/", "prog.h51"});
  EXPECT_EQ(FirstRecord(os, Handle(0, "PROG", "H51")).substr(0, 12), "own spelling");
  EXPECT_EQ(FirstRecord(os, Handle(1, "PROG", "H51")).substr(0, 10), "on drive A");
  EXPECT_EQ(os.HostFileName(Handle(0, "PROG", "H51"), FilePlace::kSource), "src/prog.h51");
  EXPECT_EQ(os.DriveDirectoryName(0, FilePlace::kSource), "src/");
  EXPECT_EQ(os.DriveDirectoryName(1, FilePlace::kSource), "src/A/");

  FileHandle hex = Handle(0, "PROG", "HEX");
  ASSERT_TRUE(os.FileCreate(hex));
  EXPECT_EQ(os.HostFileName(hex, FilePlace::kOutput), "out/PROG.HEX");
  EXPECT_TRUE(os.FileClose(hex));
  EXPECT_FALSE(Exists("out/PROG.HEX"));  // not in place before the commit
  EXPECT_TRUE(os.FileCommit(hex));
  EXPECT_TRUE(Exists("out/PROG.HEX"));
  EXPECT_FALSE(Exists("src/PROG.HEX"));
  os.FileDelete(hex);
  EXPECT_FALSE(Exists("out/PROG.HEX"));
  EXPECT_EQ(os.DriveDirectoryName(0, FilePlace::kOutput), "out/");
  // Assigning a new handle drops what the deleted file left in the old one. src/A does exist, so
  // success here would mean that the drives of the sources were used for made files.
  EXPECT_FALSE(os.FileCreate(hex = Handle(1, "PROG", "HEX")));  // out/A does not exist
}

TEST_F(PosixFiles, CreateReplacesACaseInsensitiveMatchOrMakesTheUpperCaseName) {
  // The old file is longer than the one record written over it, so a leftover tail would show.
  WriteFile("prog.hex", std::string(1000, 'o'));
  FileHandle hex = Handle(0, "PROG", "HEX");
  ASSERT_TRUE(os_.FileCreate(hex));
  EXPECT_EQ(os_.HostFileName(hex, FilePlace::kOutput), "prog.hex");
  EXPECT_TRUE(os_.FileWriteNext(hex, RecordOf("new")));
  EXPECT_TRUE(os_.FileClose(hex));
  EXPECT_EQ(ReadFile("prog.hex"), std::string(1000, 'o'));  // whole until the commit
  EXPECT_TRUE(os_.FileCommit(hex));
  // The whole record is compared: "new" and 125 NULs, and nothing of the old 1000 bytes.
  EXPECT_EQ(ReadFile("prog.hex"), Text(RecordOf("new"), kRecordSize));
  EXPECT_FALSE(Exists("PROG.HEX"));

  FileHandle prn = Handle(0, "prog", "prn");
  ASSERT_TRUE(os_.FileCreate(prn));
  EXPECT_TRUE(os_.FileCommit(prn));  // closed by the commit
  // A file created without any record is still put in place by the commit. A missing file would
  // give an empty optional, which does not equal "".
  EXPECT_EQ(ReadFile("PROG.PRN"), "");
  EXPECT_FALSE(Exists("prog.prn"));
}

TEST_F(PosixFiles, NamesWithSlashesOrControlCharactersNeverNameAFile) {
  std::filesystem::create_directory("A");
  // This file is there to be found: joining "A/B" and ".H51" without a check would open it. The
  // next two files do the same for the control character and the empty name.
  WriteFile("A/B.H51", "inside A");
  // G is not a hexadecimal digit, so the escape ends after 01 and the name is three characters
  // long.
  WriteFile(std::string("P\x01G.H51"), "control");
  WriteFile(".H51", "no name");
  for (const std::string_view name : {std::string_view("A/B"), std::string_view("P\x01G"), std::string_view(""),
                                      std::string_view("P\x7FG")}) {
    SCOPED_TRACE(name);
    FileHandle open = Handle(0, name, "H51");
    EXPECT_FALSE(os_.FileOpen(open));
    FileHandle create = Handle(0, name, "HEX");
    EXPECT_FALSE(os_.FileCreate(create));
  }
  EXPECT_FALSE(Exists("A/B.HEX"));
  EXPECT_FALSE(Exists(std::string("P\x01G.HEX")));
}

TEST_F(PosixFiles, OnlyPlainFilesOpenAsSources) {
  std::filesystem::create_directory("PROG.H51");
  FileHandle dir = Handle(0, "PROG", "H51");
  EXPECT_FALSE(os_.FileOpen(dir));

  WriteFile("real.h51", "target");
  // The target is a plain file that could be read, so the refusal must come from the link itself.
  std::filesystem::create_symlink("real.h51", "LINK.H51");
  FileHandle link = Handle(0, "LINK", "H51");
  EXPECT_FALSE(os_.FileOpen(link));

  // Opening a pipe for reading normally blocks until a writer comes, and there is none here. A
  // host that did so would hang the test instead of failing it.
  ASSERT_EQ(mkfifo("PIPE.H51", 0600), 0);
  FileHandle fifo = Handle(0, "PIPE", "H51");
  EXPECT_FALSE(os_.FileOpen(fifo));  // refused, not waited on
}

// An include file: beside the file that names it, each name of the path
// matched ignoring case; from the root when absolute; a plain file only.
TEST_F(PosixFiles, FilesOpenBesideAnOpenFile) {
  std::filesystem::create_directories("B/inc/deep");
  WriteFile("B/prog.h51", "main");
  WriteFile("B/inc/Regs.inc", "regs");
  WriteFile("B/inc/deep/x.inc", "deep");
  WriteFile("top.inc", "top");
  FileHandle source = Handle(2, "PROG", "H51");
  ASSERT_TRUE(os_.FileOpen(source));
  // Gives the contents and the reported name in one string, so a single comparison checks both
  // which file was opened and how messages would name it.
  const auto contents = [&](std::string_view path) -> std::string {
    FileHandle file;
    if (!os_.FileOpenBeside(file, source, path)) return "<none>";
    Record record{};
    // The record is passed by reference, so it does not matter which argument is evaluated first:
    // the read has filled it before Text copies from it.
    const std::string text = Text(record, os_.FileReadNext(file, record));
    const std::string name = os_.HostFileName(file, FilePlace::kSource);
    os_.FileClose(file);
    return text + " " + name;
  };
  // Every part of the path is matched on its own, and the name reported has the spelling on disk,
  // not the one asked for.
  EXPECT_EQ(contents("INC/REGS.INC"), "regs B/inc/Regs.inc");
  EXPECT_EQ(contents("inc/./DEEP/X.INC"), "deep B/inc/deep/x.inc");
  // A ".." stays in the reported name, while the "." in the path before was dropped.
  EXPECT_EQ(contents("../top.inc"), "top B/../top.inc");
  EXPECT_EQ(contents(std::filesystem::absolute("top.inc").string()),
            "top " + std::filesystem::absolute("top.inc").string());
  EXPECT_EQ(contents("inc/none.inc"), "<none>");
  EXPECT_EQ(contents("inc"), "<none>");  // a directory
  // The target is relative to the link's own directory, so the link does lead to a file. It is
  // asked for by its exact name, so an earlier listing of B/inc cannot be the reason for the
  // refusal.
  std::filesystem::create_symlink("Regs.inc", "B/inc/link.inc");
  EXPECT_EQ(contents("inc/link.inc"), "<none>");
  EXPECT_EQ(contents(""), "<none>");

  // One file by two paths has one identity; another file has another.
  FileHandle first;
  FileHandle second;
  FileHandle other;
  ASSERT_TRUE(os_.FileOpenBeside(first, source, "inc/Regs.inc"));
  // This path differs in its case and takes a detour through deep, so equal identities cannot come
  // from comparing the text of the paths.
  ASSERT_TRUE(os_.FileOpenBeside(second, source, "inc/deep/../REGS.INC"));
  ASSERT_TRUE(os_.FileOpenBeside(other, source, "inc/deep/x.inc"));
  EXPECT_EQ(os_.FileIdentity(first), os_.FileIdentity(second));
  EXPECT_NE(os_.FileIdentity(first), os_.FileIdentity(other));
  EXPECT_NE(os_.FileIdentity(source), os_.FileIdentity(first));
}

// The exact spelling is tried first, and a directory is listed once in the
// life of a host: a file made there later is found by its exact name only.
TEST_F(PosixFiles, AnExactNameNeedsNoListingAndADirectoryIsListedOnce) {
  std::filesystem::create_directory("inc");
  WriteFile("prog.h51", "main");
  WriteFile("inc/Regs.inc", "regs");
  FileHandle source = Handle(0, "PROG", "H51");
  ASSERT_TRUE(os_.FileOpen(source));
  const auto opens = [&](std::string_view path) {
    FileHandle file;
    const bool opened = os_.FileOpenBeside(file, source, path);
    // Called after a failed open as well, so its answer is not checked.
    os_.FileClose(file);
    return opened;
  };
  // The wrong case is deliberate: an exact name would open without a listing, and the checks below
  // need one to have been read.
  EXPECT_TRUE(opens("inc/REGS.INC"));  // the listing, read now
  WriteFile("inc/Later.inc", "later");
  EXPECT_FALSE(opens("inc/later.inc"));  // not in the listing read before
  EXPECT_TRUE(opens("inc/Later.inc"));   // its exact name
}

TEST_F(PosixFiles, CreateNeitherFollowsALinkNorReplacesADirectory) {
  WriteFile("victim.txt", "keep");
  // The link has the exact name to be created, so a create that followed it would overwrite
  // victim.txt.
  std::filesystem::create_symlink("victim.txt", "PROG.HEX");
  FileHandle hex = Handle(0, "PROG", "HEX");
  EXPECT_FALSE(os_.FileCreate(hex));
  EXPECT_EQ(ReadFile("victim.txt"), "keep");

  std::filesystem::create_directory("PROG.PRN");
  FileHandle prn = Handle(0, "PROG", "PRN");
  EXPECT_FALSE(os_.FileCreate(prn));
}

TEST_F(PosixFiles, AnUnreadableFileDoesNotOpen) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions are not enforced";
  WriteFile("PROG.H51", " END\r\n");
  // Taking away the file's permissions does not hinder TearDown, since removing a file depends on
  // the permissions of its directory.
  ASSERT_EQ(chmod("PROG.H51", 0), 0);
  FileHandle file = Handle(0, "PROG", "H51");
  EXPECT_FALSE(os_.FileOpen(file));
}

TEST_F(PosixFiles, ARecordIsCompletedWithNulAndItsRealLengthAnswered) {
  // 300 bytes make two full records and a last one of 44 bytes, which leaves 84 to be filled with
  // NUL.
  const std::string data = Pattern(300);
  WriteFile("PROG.H51", data);
  FileHandle file = Handle(0, "PROG", "H51");
  ASSERT_TRUE(os_.FileOpen(file));
  EXPECT_EQ(file.record, 0u);

  Record record;
  // Filling the record with another value first proves that its contents come from the read. It is
  // done again before the short record, where zeros left from before would hide missing NULs.
  record.fill(0xEE);
  EXPECT_EQ(os_.FileReadNext(file, record), 128u);
  EXPECT_EQ(Text(record, 128), data.substr(0, 128));
  EXPECT_EQ(os_.FileReadNext(file, record), 128u);
  EXPECT_EQ(Text(record, 128), data.substr(128, 128));
  record.fill(0xEE);
  EXPECT_EQ(os_.FileReadNext(file, record), 44u);
  EXPECT_EQ(Text(record, 44), data.substr(256));
  EXPECT_EQ(Text(record, 128).substr(44), std::string(84, '\0'));
  // The short record counts like a full one, but reads at the end of the file leave the number
  // where it is.
  EXPECT_EQ(file.record, 3u);
  EXPECT_EQ(os_.FileReadNext(file, record), 0u);
  EXPECT_EQ(os_.FileReadNext(file, record), 0u);
  EXPECT_EQ(file.record, 3u);

  // The next read goes by `record`, so a caller moves in the file by setting it, with no
  // reopening.
  file.record = 0;  // read again from the start
  EXPECT_EQ(os_.FileReadNext(file, record), 128u);
  EXPECT_EQ(Text(record, 128), data.substr(0, 128));
  EXPECT_EQ(file.record, 1u);
  EXPECT_TRUE(os_.FileClose(file));
  EXPECT_EQ(os_.FileReadNext(file, record), kReadFailed);  // nothing open is no empty file
}

TEST_F(PosixFiles, AnEmptyFileOpensAndHasNoRecords) {
  WriteFile("PROG.H51", "");
  FileHandle file = Handle(0, "PROG", "H51");
  ASSERT_TRUE(os_.FileOpen(file));
  Record record{};
  // An empty file answers 0, the normal end of a file, in contrast to the kReadFailed of a handle
  // that is not open.
  EXPECT_EQ(os_.FileReadNext(file, record), 0u);
}

TEST_F(PosixFiles, ManyRecordsReadCorrectlyAcrossBufferBoundaries) {
  const std::string data = Pattern(200000);  // three 64 KiB blocks and a part, last record 64 bytes
  WriteFile("PROG.H51", data);
  FileHandle file = Handle(0, "PROG", "H51");
  ASSERT_TRUE(os_.FileOpen(file));
  std::vector<std::size_t> counts;
  EXPECT_EQ(ReadAll(os_, file, &counts), data);
  // 200000 / 128 is 1562.5, so there are 1562 full records and one half record.
  ASSERT_EQ(counts.size(), 1563u);
  EXPECT_EQ(counts.back(), 64u);
  EXPECT_EQ(file.record, 1563u);

  Record record{};
  // A 64 KiB block holds 512 records: 511 is the last of the first block, 512 the first of the
  // second, 600 lies inside it and 1562 is the short last record.
  for (const std::uint32_t start : {0u, 511u, 512u, 600u, 1562u}) {
    SCOPED_TRACE(start);
    file.record = start;
    const std::size_t n = os_.FileReadNext(file, record);
    // substr stops at the end of the data, so for record 1562, which starts at byte 199936, it
    // gives the remaining 64 bytes.
    EXPECT_EQ(Text(record, n), data.substr(start * 128, 128));
    EXPECT_EQ(file.record, start + 1);
  }
  file.record = 0;  // a whole second pass after the jumps
  EXPECT_EQ(ReadAll(os_, file), data);
  // Record 3000 would start at byte 384000, far behind the end; that counts as the end of the file
  // and not as a failed read.
  file.record = 3000;
  EXPECT_EQ(os_.FileReadNext(file, record), 0u);
}

TEST_F(PosixFiles, WrittenRecordsReachTheFileWhenCommitted) {
  WriteFile("PROG.HEX", Pattern(300000));  // longer than what is written
  const std::string data = Pattern(1000 * 128);
  FileHandle file = Handle(0, "PROG", "HEX");
  ASSERT_TRUE(os_.FileCreate(file));
  EXPECT_EQ(file.record, 0u);
  for (std::size_t i = 0; i < 1000; ++i) {
    ASSERT_TRUE(os_.FileWriteNext(file, RecordOf(std::string_view(data).substr(i * 128, 128))));
  }
  EXPECT_EQ(file.record, 1000u);
  EXPECT_TRUE(os_.FileClose(file));
  // After the close, writes and a second close are refused, yet these refusals must not spoil the
  // commit that follows.
  EXPECT_FALSE(os_.FileWriteNext(file, RecordOf("after close")));
  EXPECT_FALSE(os_.FileClose(file));
  EXPECT_TRUE(os_.FileCommit(file));
  EXPECT_EQ(file.host, -1);
  EXPECT_EQ(ReadFile("PROG.HEX"), data);
  // Counts the directory's entries. The records are kept apart from PROG.HEX until the commit, and
  // a file left over from that would make two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

TEST_F(PosixFiles, ASourceCannotBeWritten) {
  WriteFile("PROG.H51", " END\r\n");
  FileHandle file = Handle(0, "PROG", "H51");
  ASSERT_TRUE(os_.FileOpen(file));
  EXPECT_FALSE(os_.FileWriteNext(file, RecordOf("x")));
  // The refused write does not count as a failed one: the close still succeeds.
  EXPECT_TRUE(os_.FileClose(file));
  EXPECT_EQ(ReadFile("PROG.H51"), " END\r\n");
}

// Writes fail for real when the process may not make files larger than a
// limit (RLIMIT_FSIZE, honoured for every user, root too): write() then
// answers EFBIG, since the host ignores SIGXFSZ.
class FileSizeLimit {
 public:
  // Lowers just the soft limit. The hard limit stays, so the destructor may raise the soft one
  // again without privileges. The limit holds for the whole process and every file it writes, so
  // keep the life of this object short.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(PosixFiles, AFailedWriteIsReportedAndEveryLaterWriteAndTheCloseFail) {
  FileHandle file = Handle(0, "PROG", "HEX");
  ASSERT_TRUE(os_.FileCreate(file));
  const Record record = RecordOf("data");
  std::size_t written = 0;
  {
    // The limit ends with this block, before the commit. The commit must then fail because of the
    // earlier write, not because of a limit still in force.
    FileSizeLimit limit(4096);
    while (written < 2000 && os_.FileWriteNext(file, record)) ++written;
    // 4096 bytes are 32 records, but with buffering the failure may surface later than that. The
    // test therefore asks just that it comes before 2000 records, which are 256000 bytes.
    EXPECT_LT(written, 2000u);
    EXPECT_FALSE(os_.FileWriteNext(file, record));
    EXPECT_FALSE(os_.FileClose(file));
  }
  EXPECT_FALSE(os_.FileCommit(file));
  EXPECT_EQ(file.host, -1);
  EXPECT_FALSE(Exists("PROG.HEX"));
  EXPECT_TRUE(std::filesystem::is_empty("."));  // the made file is gone
}

TEST_F(PosixFiles, AWriteThatFailsOnlyAtTheCloseIsReportedByTheClose) {
  FileHandle file = Handle(0, "PROG", "HEX");
  ASSERT_TRUE(os_.FileCreate(file));
  FileSizeLimit limit(4096);
  // All 40 writes succeed although they exceed the limit, because they are still in the buffer.
  // The test needs a buffer larger than 5120 bytes; with a smaller one a write would fail here
  // before the close.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(os_.FileWriteNext(file, RecordOf("buffered")));  // 5120 bytes
  EXPECT_FALSE(os_.FileClose(file));
}

TEST_F(PosixFiles, DeleteRemovesOpenAndClosedFiles) {
  WriteFile("prog.h51", "source");
  WriteFile("other.hex", "other");

  FileHandle created = Handle(0, "PROG", "HEX");
  ASSERT_TRUE(os_.FileCreate(created));
  ASSERT_TRUE(os_.FileWriteNext(created, RecordOf("pending")));  // still buffered
  os_.FileDelete(created);
  EXPECT_EQ(created.host, -1);
  EXPECT_FALSE(Exists("PROG.HEX"));
  // Only the two files made above remain. A third entry would be the unfinished output.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);

  FileHandle closed = Handle(0, "PROG", "H51");
  // This handle was never opened: its drive, name and type are enough to find the file.
  os_.FileDelete(closed);  // matched ignoring case
  EXPECT_FALSE(Exists("prog.h51"));

  FileHandle missing = Handle(0, "NONE", "HEX");
  // Deleting a file that does not exist does nothing, and in particular leaves other.hex, which
  // has the same type.
  os_.FileDelete(missing);
  EXPECT_EQ(ReadFile("other.hex"), "other");
}

TEST_F(PosixFiles, HandlesCanBeReopenedAfterClose) {
  WriteFile("PROG.H51", Pattern(1000));
  FileHandle file = Handle(0, "PROG", "H51");
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    // The open must set the record number back to 0. The pass before left it at 8, the end of the
    // 1000 bytes, and reading on from there would give nothing.
    ASSERT_TRUE(os_.FileOpen(file));
    EXPECT_EQ(ReadAll(os_, file), Pattern(1000));
    EXPECT_TRUE(os_.FileClose(file));
  }
}

// Has no host of its own, unlike PosixFiles, because the test decides when a host ends.
class PosixPrinter : public testing::ScratchDirectoryTest {};

TEST_F(PosixPrinter, PrinterOutputIsAppendedToPrinterTxtAcrossRuns) {
  {
    PosixOs os(PosixOs::Mode::kBatch);
  }
  EXPECT_FALSE(Exists("PRINTER.TXT"));  // nothing printed, nothing made

  WriteFile("PRINTER.TXT", "old\r\n");
  {
    // Each block is one run. The host is destroyed before PRINTER.TXT is looked at, so output
    // still in its buffer has to be written by then.
    PosixOs os(PosixOs::Mode::kBatch);
    for (char c : std::string_view("first")) os.PrinterOut(c);
  }
  {
    PosixOs os(PosixOs::Mode::kBatch);
    for (char c : std::string(100000, 'x')) os.PrinterOut(c);  // beyond one buffer
  }
  EXPECT_EQ(ReadFile("PRINTER.TXT"), "old\r\nfirst" + std::string(100000, 'x'));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, since the pointer from getenv may become invalid with
    // the setenv below. An unset variable leaves `old_` empty, which the destructor turns into
    // unsetenv again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
    // localtime_r need not look at TZ by itself, so the C library is told of the change here and
    // again after the restore.
    tzset();
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
    tzset();
  }

 private:
  // Just the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PosixDateTime, SourceDateEpochGivesThatMomentInUtc) {
  // A conversion to local time would be caught by the date too: the first case would fall on 21
  // December at 19:00.
  const ScopedEnvironment zone("TZ", "EST5");  // local time would be five hours earlier
  struct Case {
    const char* epoch;
    SystemDateValue date;
    SystemTimeValue time;
  } const cases[] = {
      {"1766361600", {2025, 12, 22}, {0, 0, 0}},
      {"1766404799", {2025, 12, 22}, {11, 59, 59}},
      {"0",          {1970, 1, 1},   {0, 0, 0}},
      {"951782400",  {2000, 2, 29},  {0, 0, 0}},
      {"253402300799", {9999, 12, 31}, {23, 59, 59}},  // the last moment with a four-digit year
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epoch);
    // Set before the host is made and kept until after SystemClock, so the test holds whether the
    // variable is read at construction or at the call.
    const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", c.epoch);
    PosixOs os(PosixOs::Mode::kBatch);
    const auto [date, time] = os.SystemClock();
    EXPECT_EQ(date.year, c.date.year);
    EXPECT_EQ(date.month, c.date.month);
    EXPECT_EQ(date.day, c.date.day);
    EXPECT_EQ(time.hour, c.time.hour);
    EXPECT_EQ(time.minute, c.time.minute);
    EXPECT_EQ(time.second, c.time.second);
  }
}

TEST(PosixDateTime, AnInvalidSourceDateEpochIsIgnored) {
  // A lenient parser would take "86400x" as 86400 and answer 2 January 1970, which cannot match
  // today. The longest number does not fit in 64 bits, and nullptr removes the variable.
  const char* const values[] = {"86400x", "", "-86400", "+86400", " 86400", "abc", "99999999999999999999999",
                                "99999999999999" /* beyond the year 9999 */, nullptr};
  for (const char* value : values) {
    SCOPED_TRACE(value == nullptr ? "(unset)" : value);
    const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", value);
    PosixOs os(PosixOs::Mode::kBatch);
    // The clock is read before and after the call, so the test still passes when midnight falls in
    // between: the date must match one of the two.
    const std::time_t before = std::time(nullptr);
    const SystemDateValue date = os.SystemClock().date;
    const std::time_t after = std::time(nullptr);
    std::tm first{};
    std::tm last{};
    localtime_r(&before, &first);
    localtime_r(&after, &last);
    const auto matches = [&](const std::tm& t) {
      // std::tm counts years from 1900 and months from 0.
      return date.year == t.tm_year + 1900 && date.month == t.tm_mon + 1 && date.day == t.tm_mday;
    };
    EXPECT_TRUE(matches(first) || matches(last)) << date.year << '-' << date.month << '-' << date.day;
  }
}

}  // namespace
}  // namespace trevanik
