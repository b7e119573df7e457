/*
 * Checks the plain file services and the DOS wildcard matcher against real files in a temporary
 * directory. The fixture builds a small tree, points drive C: at it and hands the drives and a
 * printer to the object under test. The tests name files the DOS way, then compare the returned
 * value or last_error() with what the host's own file system shows. The fixture's printer is not
 * ready, so the test that prints makes its own, which writes to a file.
 */
#include "services/tables/plain_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "tests/support/temp_dir.h"
#include "tests/support/fake_environment.h"

namespace tarsel::tables {
namespace {
namespace fs = std::filesystem;

using testing::env_of;

// Drive C: is a temporary directory; the program runs in C:\CAT, which holds
// plain files, a hidden file, a directory and a symbolic link.
class PlainFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.path() / "cat" / "$.TMP");
    root_.write("cat/readme", "hello");
    root_.write("cat/GAMES1.ZIP", std::string(20000, 'z'));
    root_.write("cat/tools.zip", "tt");
    root_.write("cat/.hidden", "h");
    root_.write("cat/notes.txt", "n");
    // A directory and a link whose names match *.ZIP: a listing that went by name alone would
    // count 4 instead of 2.
    fs::create_directory(root_.path() / "cat" / "dir.zip");
    fs::create_symlink(root_.path() / "cat" / "readme", root_.path() / "cat" / "link.zip");
    drives_ = platform::Drives::from_environment(env_of({{"TARSEL_DRIVE_C", root_.path().string()}}),
                                                 root_.path() / "cat");
  }
  std::string read(const std::string& rel) const { return root_.read(rel); }

  testing::TempDir root_;
  platform::Drives drives_;
  platform::Printer printer_;
  // Holds references to the two members above, so it is declared after them and destroyed before
  // them. The assignment to drives_ in SetUp() reaches it through that reference.
  PlainFiles files_{drives_, printer_};
};

// "GAMES?.ZIP" takes GAMES.ZIP because '?' may match nothing at the end of a part, but not
// GAMES12.ZIP, which has one character too many. "A*B.*" takes AXYZ.TXT because '*' swallows the
// rest of the base and the B after it no longer counts. "A.B.*" splits at its last dot into "A.B"
// and "*", as "a.b.c" does into "a.b" and "c".
TEST(DosWildcard, MatchesLikeDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } const kCases[] = {
      {"*.*", "README", true},
      {"*.*", "games1.zip", true},
      {"*.ZIP", "games1.zip", true},
      {"*.ZIP", "games1.zipx", false},
      {"*", "README", true},
      {"*", "games1.zip", false},
      {"G*.Z?P", "GAMES1.ZIP", true},
      {"GAMES?.ZIP", "GAMES.ZIP", true},
      {"GAMES?.ZIP", "GAMES12.ZIP", false},
      {"?.*", "ab", false},
      {"A*B.*", "AXYZ.TXT", true},
      {"README", "readme", true},
      {"README", "readme.txt", false},
      {"*.*", "a.b.c", true},
      {"*.C", "a.b.c", true},
      {"A.B.*", "a.b.c", true},
      {"", "", true},
      {"X", "", false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(PlainFilesTest, ListingCountsOnlyPlainFilesInByteOrder) {
  // Three lengths, all below the 4 matches: the returned count must not shrink with the arrays. In
  // byte order capitals come before small letters, hence GAMES1.ZIP, notes.txt, readme, tools.zip.
  Array names(2), sizes(3), dates(1);
  EXPECT_EQ(files_.directory("*.*", &names, &sizes, &dates), 4);
  EXPECT_EQ(names[0].as_text(), "GAMES1.ZIP");
  EXPECT_EQ(names[1].as_text(), "notes.txt");
  EXPECT_EQ(sizes[0].as_double(), 20000);
  EXPECT_EQ(sizes[2].as_double(), 5) << "readme";
  EXPECT_FALSE(dates[0].as_date().blank());
  EXPECT_EQ(files_.directory("*.ZIP", nullptr, nullptr, nullptr), 2) << "neither the directory nor the link";
  EXPECT_EQ(files_.directory("C:\\CAT\\$.TMP\\*.*", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(files_.directory("NOWHERE\\*.*", nullptr, nullptr, nullptr), 0);
}

TEST_F(PlainFilesTest, ListingOfAnotherDirectoryAndDate) {
  root_.write("cat/$.TMP/file.txt", "x");
  // Months count from 0, so 1 is February. Noon local time keeps the day the same even if the
  // conversion shifts by an hour for summer time.
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 1;
  tm.tm_mday = 29;
  tm.tm_hour = 12;
  const std::time_t t = std::mktime(&tm);
  fs::last_write_time(root_.path() / "cat/$.TMP/file.txt",
                      fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(t)));
  Array names(1), dates(1);
  ASSERT_EQ(files_.directory("$.tmp\\*.*", &names, nullptr, &dates), 1);
  EXPECT_EQ(names[0].as_text(), "file.txt");
  EXPECT_EQ(dates[0].as_date(), Date::from_ymd(2024, 2, 29));
}

TEST_F(PlainFilesTest, ExistsMeansAPlainFile) {
  struct Case {
    const char* path;
    bool exists;
  } const kCases[] = {
      {"README", true}, {"games1.zip", true}, {"C:\\CAT\\NOTES.TXT", true}, {"*.ZIP", true},
      {"*.EXE", false}, {"DIR.ZIP", false},   {".hidden", false},           {"missing", false},
      {"NUL", false},   {"$.TMP", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(files_.exists(c.path), c.exists) << c.path;
}

// A missing directory must give 3 and a directory without write permission 5, so a caller can tell
// the two apart.
TEST_F(PlainFilesTest, CreateProbesWhetherADirectoryCanBeWritten) {
  int h = files_.create("$.TMP\\deleteme.!!!");
  EXPECT_GE(h, 0);
  EXPECT_EQ(files_.last_error(), 0);
  files_.close(h);
  EXPECT_EQ(files_.last_error(), 0);
  EXPECT_TRUE(files_.exists("$.TMP\\DELETEME.!!!"));
  files_.remove("$.TMP\\DELETEME.!!!");
  EXPECT_EQ(files_.last_error(), 0);
  EXPECT_FALSE(fs::exists(root_.path() / "cat/$.TMP/deleteme.!!!"));

  EXPECT_EQ(files_.create("NOWHERE\\deleteme.!!!"), -1);
  EXPECT_EQ(files_.last_error(), 3);
  // Root passes over permission bits, so the create would succeed and the check would mean
  // nothing.
  if (::geteuid() != 0) {
    fs::permissions(root_.path() / "cat/$.TMP", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(files_.create("$.TMP\\deleteme.!!!"), -1);
    EXPECT_EQ(files_.last_error(), 5);
    // Gives the write permission back so that the directory's contents can be removed again; the
    // checks above are EXPECT, not ASSERT, so this runs even when they fail.
    fs::permissions(root_.path() / "cat/$.TMP", fs::perms::owner_all);
  }
}

TEST_F(PlainFilesTest, CloseRefusesHandlesItDidNotGive) {
  // Descriptor 0 is open in the process but did not come from create(), so close() must leave it
  // alone and report an error.
  files_.close(0);
  EXPECT_NE(files_.last_error(), 0);
  EXPECT_NE(::fcntl(0, F_GETFD), -1) << "standard input stays open";
}

TEST_F(PlainFilesTest, DeleteIgnoresFailures) {
  files_.remove("missing");
  EXPECT_NE(files_.last_error(), 0);
  files_.remove("$.TMP");
  EXPECT_TRUE(fs::is_directory(root_.path() / "cat/$.TMP"));
  files_.remove("ReadMe");
  EXPECT_FALSE(fs::exists(root_.path() / "cat/readme"));
}

TEST_F(PlainFilesTest, CopyIsByteForByteAndReplacesTheTarget) {
  // 24593 bytes: three full copy blocks and a rest of 17. As 7 is odd, i * 7 runs through all 256
  // byte values, among them zero, line ends and 0x1a.
  std::string bytes;
  for (int i = 0; i < 3 * 8192 + 17; ++i) bytes += static_cast<char>(i * 7);
  root_.write("cat/bin.dat", bytes);
  root_.write("cat/Target.Dat", "old content that is longer than nothing");
  ASSERT_TRUE(files_.copy("BIN.DAT", "TARGET.DAT").ok());
  EXPECT_EQ(read("cat/Target.Dat"), bytes);
  ASSERT_TRUE(files_.copy("C:\\CAT\\BIN.DAT", "$.TMP\\COPY.DAT").ok());
  EXPECT_EQ(read("cat/$.TMP/COPY.DAT"), bytes);
  EXPECT_TRUE(files_.copy("BIN.DAT", "NUL").ok());
}

TEST_F(PlainFilesTest, CopyFailures) {
  EXPECT_EQ(files_.copy("MISSING", "X").kind(), Status::Kind::kNotFound);
  EXPECT_EQ(files_.copy("MISSING", "X").code(), 2);
  EXPECT_EQ(files_.copy("$.TMP", "X").kind(), Status::Kind::kNotFound);
  EXPECT_EQ(files_.copy("README", "NOWHERE\\X").kind(), Status::Kind::kIoError);
}

TEST_F(PlainFilesTest, FileCopiedOntoItselfKeepsItsBytes) {
  // Both names mean one host file. Emptying the target before noticing this would lose the source,
  // hence the look at the bytes afterwards.
  EXPECT_EQ(files_.copy("README", "readme").kind(), Status::Kind::kInvalid);
  EXPECT_EQ(read("cat/readme"), "hello");
}

TEST_F(PlainFilesTest, CopyToPrinterSendsTheBytesUnchanged) {
  // The explicit length 7 keeps the zero byte and the c after it, which a plain C string would
  // drop. With the 9000 x's the file is longer than one copy block.
  root_.write("cat/page.txt", std::string("a\r\nb\x1a\0c", 7) + std::string(9000, 'x'));
  platform::Printer printer =
      platform::Printer::from_environment(env_of({{"TARSEL_PRN_FILE", (root_.path() / "printed").string()}}));
  PlainFiles files(drives_, printer);
  ASSERT_TRUE(files.copy("PAGE.TXT", "PRN").ok());
  EXPECT_EQ(read("printed"), read("cat/page.txt"));
  EXPECT_FALSE(fs::exists(root_.path() / "cat/PRN"));
}

TEST_F(PlainFilesTest, CopyToMissingPrinterIsNotReady) {
  EXPECT_EQ(files_.copy("README", "prn").kind(), Status::Kind::kNotReady);
  EXPECT_EQ(files_.copy("README", "PRN:").kind(), Status::Kind::kNotReady);
}

// NaN must be caught before the conversion to an integer, which is undefined for it; like 0.5 and
// negative requests it gives 1.
TEST(PlainFilesArrays, LengthIsOneTo4096) {
  struct Case {
    double requested;
    std::size_t length;
  } const kCases[] = {{-5, 1}, {0, 1},       {0.5, 1},     {1, 1},
                      {7, 7},  {4096, 4096}, {5000, 4096}, {std::nan(""), 1}};
  for (const auto& c : kCases) EXPECT_EQ(PlainFiles::array_length(c.requested), c.length) << c.requested;
}

}  // namespace
}  // namespace tarsel::tables
