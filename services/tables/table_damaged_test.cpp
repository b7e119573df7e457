// Bad table, memo and index files are reported, never crash, and read what
// is there.
#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "services/tables/table_test_env.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

// Index files read here without the table they belong to.
constexpr std::uint64_t kAnyTableSize = std::uint64_t{1} << 32;

using Kind = testing::RecordingReporter::Kind;

// The fixture starts from one sound table and memo file; the damaged ones are made from their
// bytes and written as BAD. The offsets used below come from the layout of GOOD.DBF: a 32-byte
// header, two field entries of 32 bytes and an end byte make 97, then come three records of 21
// bytes (deleted mark, NAME, NOTES) and one end mark, 161 in all.
class DamagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.write_table("GOOD", {{"NAME", 'C', 10, 0, 0}, {"NOTES", 'M', 10, 0, 0}},
                    {{T("one"), T("memo one")}, {T("two"), T("memo two")}, {T("three"), T("")}});
    good = env.dir.read("GOOD.DBF");
  }
  // Writes BAD.DBF (and a copy of the memo file as BAD.DBT).
  void write_bad(const std::string& bytes) {
    env.dir.write("BAD.DBF", bytes);
    // The header declares a memo field, so without this copy the open would fail over the missing
    // memo file and not over the damage under test.
    env.dir.write("BAD.DBT", env.dir.read("GOOD.DBT"));
  }
  // Static, so that the lambdas in the case tables can call it without a capture; with one they
  // would not convert to plain function pointers.
  static void put16(std::string& s, std::size_t at, unsigned v) { util::put_le16(&s[at], static_cast<std::uint16_t>(v)); }
  TableTestEnv env;
  std::string good;
};

// The damage takes its string by value, so one case's changes never reach `good` or the next case.
struct HeaderCase {
  const char* what;
  std::string (*damage)(std::string);
};

// Bytes 8 and 9 hold the header's length, 10 and 11 the record's, and byte 96 ends the field list.
// A header length of 40 stops inside the first field entry, and a record length of 5 is less than
// the 21 bytes the fields need.
TEST_F(DamagedFileTest, HeaderThatDoesNotFitTheFileIsAnOpenErrorNamingIt) {
  const HeaderCase kCases[] = {
      {"truncated header", [](std::string s) { return s.substr(0, 20); }},
      {"empty file", [](std::string) { return std::string(); }},
      {"header length past the file", [](std::string s) { return put16(s, 8, 60000), s; }},
      {"field list not ended", [](std::string s) { return s[96] = 'X', s.substr(0, 97); }},
      {"field list cut off", [](std::string s) { return put16(s, 8, 40), s; }},
      {"record shorter than its fields", [](std::string s) { return put16(s, 10, 5), s; }},
  };
  for (const auto& c : kCases) {
    write_bad(c.damage(good));
    // A new reporter for each case keeps the expected count at one. No answer is queued in it, so
    // the failed open is not retried and ends in ProgramExit.
    testing::RecordingReporter reporter;
    env.db.set_reporter(&reporter);
    env.db.set_caller("PRODNAME", 3);
    EXPECT_THROW(env.db.use("BAD"), ProgramExit) << c.what;
    ASSERT_EQ(reporter.reports().size(), 1u) << c.what;
    EXPECT_EQ(reporter.reports()[0].kind, Kind::kOpen) << c.what;
    EXPECT_EQ(reporter.reports()[0].file, "BAD.DBF") << c.what;
    EXPECT_EQ(reporter.reports()[0].operation, "PRODNAME") << c.what;
  }
}

// Two yes answers bring two retries, so three failures are reported; the third finds no answer
// left and ends the program.
TEST_F(DamagedFileTest, OpenFailureRetriesWhileTheAnswerIsYes) {
  env.reporter.answer(true);
  env.reporter.answer(true);
  EXPECT_THROW(env.db.use("MISSING"), ProgramExit);
  ASSERT_EQ(env.reporter.reports().size(), 3u);
  EXPECT_EQ(env.reporter.reports()[2].file, "MISSING.DBF");
  EXPECT_EQ(env.reporter.reports()[2].code, 2);
}

TEST_F(DamagedFileTest, IndexThatIsADirectoryIsAnOpenErrorNamingTheIndex) {
  env.db.use("GOOD");
  std::filesystem::create_directory(env.dir / "BAD.NTX");
  env.db.set_caller("DBUTILTY", 16);
  EXPECT_THROW(env.db.set_index("bad"), ProgramExit);
  ASSERT_EQ(env.reporter.reports().size(), 1u);
  EXPECT_EQ(env.reporter.reports()[0].file, "BAD.NTX");
  // The reported line must hold no slash, so that no path of the host shows in it.
  EXPECT_EQ(env.reporter.reports()[0].line.find("/"), std::string::npos) << env.reporter.reports()[0].line;
}

TEST_F(DamagedFileTest, MissingMemoFileIsAnOpenErrorNamingTheMemoFile) {
  env.dir.write("BAD.DBF", good);
  EXPECT_THROW(env.db.use("BAD"), ProgramExit);
  ASSERT_EQ(env.reporter.reports().size(), 1u);
  EXPECT_EQ(env.reporter.reports()[0].file, "BAD.DBT");
}

TEST_F(DamagedFileTest, RecordCountLargerThanTheFileReadsTheRecordsThatAreThere) {
  std::string bytes = good;
  // The count is stored low byte first from byte 4 on: E8h 03h is 03E8h, or 1000.
  bytes[4] = static_cast<char>(0xE8);  // 1000 records claimed
  bytes[5] = 0x03;
  // This keeps 145 of the 161 bytes: 97 of header, two whole records (42) and 6 bytes of the
  // third. Only whole records count, so 48 / 21 gives 2.
  write_bad(bytes.substr(0, bytes.size() - 1 - 15));  // last record cut in half, end mark gone
  env.db.use("BAD");
  EXPECT_EQ(env.db.record_count(), 2u);
  env.db.go_bottom();
  EXPECT_EQ(env.db.recno(), 2u);
  EXPECT_EQ(env.db.field("NOTES").as_text(), "memo two");
  env.db.skip();
  EXPECT_TRUE(env.db.eof());
}

TEST_F(DamagedFileTest, MemoPointerPastTheMemoFileReadsAsEmpty) {
  std::string bytes = good;
  // This comes to 108, where NOTES of the first record starts. The text put there must be exactly
  // 10 characters, or the records after it would shift.
  const std::size_t memo_field = 32 * 3 + 1 + 1 + 10;  // header, deleted mark, NAME
  bytes.replace(memo_field, 10, "    999999");
  write_bad(bytes);
  env.db.use("BAD");
  EXPECT_EQ(env.db.field("NOTES").as_text(), "");
  env.db.skip();
  EXPECT_EQ(env.db.field("NOTES").as_text(), "memo two");
}

// Block 123 holds a real memo, at byte 123 * 512, so a reader that skipped the blank and took the
// digits as 123 would return its text. The empty result shows that the whole pointer is refused.
TEST_F(DamagedFileTest, MemoPointerWithABlankAmongItsDigitsNamesNoMemo) {
  std::string dbt = MemoFile::header_block(124);
  dbt.resize(123 * 512, '\0');
  dbt += MemoFile::encode("block 123");
  std::string bytes = good;
  bytes.replace(32 * 3 + 1 + 1 + 10, 10, "      12 3");
  env.dir.write("BAD.DBF", bytes);
  env.dir.write("BAD.DBT", dbt);
  env.db.use("BAD");
  EXPECT_EQ(env.db.field("NOTES").as_text(), "");
  EXPECT_FALSE(env.db.area().table().whole());
}

// A memo longer than the cap reads cut there, and a table holding one is
// not whole: a merge batch with such a memo would lose its end.
TEST_F(DamagedFileTest, AMemoLongerThanTheCapReadsCutAndTheTableIsNotWhole) {
  std::string dbt = MemoFile::header_block(1);
  dbt += MemoFile::encode(std::string(kMemoCap + 10, 'L'));
  std::string bytes = good;
  bytes.replace(32 * 3 + 1 + 1 + 10, 10, "         1");
  env.dir.write("BAD.DBF", bytes);
  env.dir.write("BAD.DBT", dbt);
  env.db.use("BAD");
  EXPECT_EQ(env.db.field("NOTES").as_text(), std::string(kMemoCap, 'L'));
  EXPECT_FALSE(env.db.area().table().whole());
  // A memo of exactly kMemoCap bytes still counts as whole: the limit is inclusive.
  env.dir.write("BAD.DBT", MemoFile::header_block(1) + MemoFile::encode(std::string(kMemoCap, 'L')));
  env.db.use("BAD");
  EXPECT_TRUE(env.db.area().table().whole());
}

TEST_F(DamagedFileTest, MemoEndsAtItsFirstEndMarkOrTheFileEnd) {
  // One memo ended by a single 1Ah and followed by the next memo in the
  // same block run; the last memo has no end mark at all.
  std::string dbt = MemoFile::header_block(3);
  // 6 + 506 bytes fill one 512-byte block, so the next memo starts at block 2. The X bytes after
  // the end mark must not be read as text.
  dbt += std::string("first\x1A", 6) + std::string(506, 'X');
  dbt += "second, unended";
  std::string bytes = good;
  bytes.replace(32 * 3 + 1 + 1 + 10, 10, "         1");
  bytes.replace(32 * 3 + 1 + 21 + 1 + 10, 10, "         2");
  env.dir.write("BAD.DBF", bytes);
  env.dir.write("BAD.DBT", dbt);
  env.db.use("BAD");
  EXPECT_EQ(env.db.field("NOTES").as_text(), "first");
  env.db.skip();
  EXPECT_EQ(env.db.field("NOTES").as_text(), "second, unended");
}

// Version 8Bh selects the dBASE IV memo form. The block size of 64 is stored at byte 20 of the
// memo header, so blocks 1 and 2 start at bytes 64 and 128; with blocks of 512 both would lie past
// the file's end.
TEST_F(DamagedFileTest, LengthPrefixedMemoBlocksUseTheBlockSizeFromTheHeader) {
  std::string bytes = good;
  bytes[0] = static_cast<char>(0x8B);
  bytes.replace(32 * 3 + 1 + 1 + 10, 10, "         1");
  bytes.replace(32 * 3 + 1 + 21 + 1 + 10, 10, "         2");
  std::string dbt(64, '\0');
  put16(dbt, 20, 64);
  auto block = [](std::string text) {
    std::string b = "\xFF\xFF\x08";
    b += '\0';
    // The stored length includes the 8 bytes of mark and length before the text: 13 characters are
    // stored as 21. The 1Ah inside the text therefore does not end it.
    const std::size_t len = text.size() + 8;
    b += util::little_endian_bytes(len, 4);
    b += text;
    b.resize(64, 'Z');  // no end mark: the length alone ends the memo
    return b;
  };
  dbt += block(std::string("with \x1A inside", 13)) + block("second");
  env.dir.write("BAD.DBF", bytes);
  env.dir.write("BAD.DBT", dbt);
  env.db.use("BAD");
  EXPECT_EQ(env.db.field("NOTES").as_text(), std::string("with \x1A inside", 13));
  env.db.skip();
  EXPECT_EQ(env.db.field("NOTES").as_text(), "second");
}

struct IndexCase {
  const char* what;
  std::string (*damage)(std::string);
};

// Unlike a bad table header, which is an open error, these are reported as fatal. The last 4 bytes
// of the index are an entry's record number, which the zero case overwrites.
TEST_F(DamagedFileTest, DamagedOrForeignIndexIsTheFailureIndexFileCorrupted) {
  env.db.use("GOOD");
  env.db.build_index("name", "GOOD");
  const std::string index = env.dir.read("GOOD.NTX");
  const IndexCase kCases[] = {
      {"wrong signature", [](std::string s) { return s[0] = 'X', s; }},
      {"cut short", [](std::string s) { return s.substr(0, s.size() - 3); }},
      {"cut inside the header", [](std::string s) { return s.substr(0, 10); }},
      {"longer than its count", [](std::string s) { return s + "junk"; }},
      {"zero record number", [](std::string s) { return s.replace(s.size() - 4, 4, std::string(4, '\0')); }},
      {"a table file",
       [](std::string) { return testing::read_file(testing::fixtures_dir() / "catalogue" / "TARSEL.DBF"); }},
  };
  for (const auto& c : kCases) {
    env.dir.write("BAD.NTX", c.damage(index));
    testing::RecordingReporter reporter;
    env.db.set_reporter(&reporter);
    EXPECT_THROW(env.db.set_index("BAD"), ProgramExit) << c.what;
    ASSERT_EQ(reporter.reports().size(), 1u) << c.what;
    EXPECT_EQ(reporter.reports()[0].kind, Kind::kFatal) << c.what;
    EXPECT_EQ(reporter.reports()[0].text, "index file corrupted") << c.what;
  }
}

// A record number far past the entries once made the first position look-up
// allocate a table sized by that number (gigabytes for FFFFFFFFh).
TEST_F(DamagedFileTest, IndexRecordNumberPastItsEntriesIsCorruptedNotAGiantAllocation) {
  env.db.use("GOOD");
  env.db.build_index("name", "GOOD");
  std::string index = env.dir.read("GOOD.NTX");
  for (const char* recno : {"\x04\0\0\0", "\xff\xff\xff\xc0"}) {
    // The length 4 is passed because the first number contains zero bytes, at which a plain C
    // string would end.
    index.replace(index.size() - 4, 4, recno, 4);
    env.dir.write("BAD.NTX", index);
    IndexFile read;
    // Read directly, without a Database, so that the status itself is checked and not the
    // ProgramExit made of it.
    EXPECT_EQ(IndexFile::read(env.dir / "BAD.NTX", read, kAnyTableSize).kind(), Status::Kind::kCorruption);
  }
}

}  // namespace
}  // namespace tarsel::tables
