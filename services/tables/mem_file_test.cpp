/*
 * Tests the variable files at two levels. Byte strings put together with header() and hex() check
 * the encoder and decoder against the layout itself, so an error made alike in both would still
 * show. The MemFileOnDisk fixture runs saving and restoring on a temporary directory that stands
 * for drive C. Many tests share sample_memory(), whose content fixes the counts and offsets they
 * expect.
 */
#include "services/tables/mem_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "tests/support/planted_names.h"
#include "tests/support/temp_dir.h"

namespace tarsel::tables {
namespace {
namespace fs = std::filesystem;

// Builds an entry header independently of the encoder. The name may have at most 11 bytes, as a
// longer one would run into the type byte and those after it.
std::string header(std::string_view name, char type, int b16, int b17) {
  std::string h(32, '\0');
  h.replace(0, name.size(), name);
  h[11] = static_cast<char>(static_cast<unsigned char>(type) | 0x80);
  h[16] = static_cast<char>(b16);
  h[17] = static_cast<char>(b17);
  return h;
}

// Turns each pair of hex digits into a byte, so "1a" gives 26. An odd last digit would be dropped.
std::string hex(std::string_view h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

// Under "DEF*" four of these values are saved: the array matches but has no saved form, OTHER does
// not match, and DE is shorter than the prefix. A value added here changes the counts and byte
// offsets in the tests below.
Memory sample_memory() {
  Memory m;
  // The name is set in lower case, while the tests expect DEFZIP in the file.
  m.set("defzip", Value::text("A:"));
  m.set("DEFNUM", Value::number(12.5, 8, 2));
  m.set("DEFDATE", Value::date(*Date::from_ymd(2000, 1, 1)));
  m.set("DEFL", Value::logical(true));
  m.set("DEFARR", Value::array(3));
  m.set("OTHER", Value::text("not saved"));
  m.set("DE", Value::text("not saved either"));
  return m;
}

TEST(MemFile, BytesOfTextNumberDateAndLogicalEntries) {
  // The date's bytes read low byte first are the double 4142B42C80000000h, which is 2^21 + 354,393
  // = 2,451,545. The text is given with its length of 3 because a plain literal would end at its
  // NUL.
  const std::string want = header("DEFDATE", 'D', 1, 0) + hex("000000802cb44241") +  // Julian 2451545
                           header("DEFL", 'L', 1, 0) + std::string(1, '\1') +        //
                           header("DEFNUM", 'N', 8, 2) + hex("0000000000002940") +   // 12.5
                           header("DEFZIP", 'C', 3, 0) + std::string("A:\0", 3) +    //
                           "\x1a";
  EXPECT_EQ(encode_variables(sample_memory(), "DEF*"), want);
}

TEST(MemFile, SavedDefaultsHoldTheirFourEntriesInByteOrder) {
  Memory m;
  // A name that is declared and not set is expected in the file as a logical false. DEFZIPDRIV has
  // 10 characters, the most that the name field holds before its NUL.
  for (const char* name : {"DEFZIP", "DEFWORK", "DEFZIPDRIV", "DEFZIPDIR"}) m.declare_public(name);
  m.set("DEFZIP", Value::text("D:\\LIB1"));
  const std::string bytes = encode_variables(m, "DEF*");
  const std::string want = header("DEFWORK", 'L', 1, 0) + std::string(1, '\0') + header("DEFZIP", 'C', 8, 0) +
                           std::string("D:\\LIB1\0", 8) + header("DEFZIPDIR", 'L', 1, 0) +
                           std::string(1, '\0') + header("DEFZIPDRIV", 'L', 1, 0) + std::string(1, '\0') +
                           "\x1a";
  EXPECT_EQ(bytes, want);
}

TEST(MemFile, LongTextLengthUsesBothBytes) {
  Memory m;
  m.set("DEFLONG", Value::text(std::string(300, 'x')));
  const std::string bytes = encode_variables(m, "DEF*");
  // 300 characters and the NUL make 301, which is 012Dh: 45 in the low byte and 1 in the high one.
  EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 301 & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[17]), 301 >> 8);
  Memory back;
  decode_variables(bytes, back);
  EXPECT_EQ(back.find("DEFLONG")->as_text(), std::string(300, 'x'));
}

TEST(MemFile, TextTooLongForItsLengthBytesIsNotSaved) {
  Memory m;
  // With its NUL this text needs 65,536 bytes, one more than 16 bits can count; the next one needs
  // 65,535 and just fits.
  m.set("DEFBIG", Value::text(std::string(65535, 'x')));
  m.set("DEFOK", Value::text(std::string(65534, 'y')));
  Memory back;
  EXPECT_EQ(decode_variables(encode_variables(m, "DEF*"), back), 1);
  EXPECT_EQ(back.find("DEFOK")->as_text().size(), 65534u);
}

TEST(MemFile, RestoreAssignsByNameAndKeepsPublicsPublic) {
  Memory back;
  back.declare_public("DEFZIP");
  // The old value is a text, so this also shows that restoring replaces a value of another type.
  back.set("DEFNUM", Value::text("replaced"));
  EXPECT_EQ(decode_variables(encode_variables(sample_memory(), "DEF*"), back), 4);
  EXPECT_TRUE(back.is_public("DEFZIP"));
  EXPECT_EQ(*back.find("DEFZIP"), Value::text("A:"));
  const Number n = back.find("DEFNUM")->as_number();
  EXPECT_EQ(n.value, 12.5);
  EXPECT_EQ(n.width, 8);
  EXPECT_EQ(n.decimals, 2);
  EXPECT_EQ(back.find("DEFDATE")->as_date(), Date::from_ymd(2000, 1, 1));
  EXPECT_TRUE(back.find("DEFL")->as_logical());
  EXPECT_FALSE(back.contains("DEFARR"));
  EXPECT_FALSE(back.contains("OTHER"));
}

// A saved date of Julian day 9e7 was read as a day no calendar shows, and
// its mm/dd/yy text ran to ten characters.
TEST(MemFile, SavedDatesOutsideTheYearsOneTo9999ReadAsBlank) {
  // memcpy keeps the host's byte order, so these entries match the file's layout on little-endian
  // machines.
  const auto entry = [](double julian) {
    std::string value(8, '\0');
    std::memcpy(value.data(), &julian, 8);
    return header("DEFDATE", 'D', 1, 0) + value + "\x1a";
  };
  struct Case {
    double julian;
    const char* dbf;  // as read back
  } const kCases[] = {
      {2451545, "20000101"},         {Date::kFirstDay, "00010101"}, {Date::kLastDay, "99991231"},
      {Date::kFirstDay - 1, "        "}, {Date::kLastDay + 1, "        "}, {9e7, "        "},
      {-5, "        "},              {1e300, "        "},
  };
  for (const Case& c : kCases) {
    Memory m;
    // A day out of range still counts as one assigned value: the entry is whole, and the variable
    // becomes a blank date.
    ASSERT_EQ(decode_variables(entry(c.julian), m), 1) << c.julian;
    EXPECT_EQ(m.find("DEFDATE")->as_date().to_dbf(), c.dbf) << c.julian;
    EXPECT_EQ(m.find("DEFDATE")->as_date().to_mmddyy().size(), 8u) << c.julian;
  }
}

TEST(MemFile, PatternWithQuestionMarksAndExactNames) {
  const Memory m = sample_memory();
  Memory a, b;
  // The question mark stands for exactly one character, so of the DEF names only DEFL fits, and
  // the lower-case pattern matches it all the same.
  EXPECT_EQ(decode_variables(encode_variables(m, "def?"), a), 1);
  EXPECT_TRUE(a.contains("DEFL"));
  EXPECT_EQ(decode_variables(encode_variables(m, "OTHER"), b), 1);
  EXPECT_EQ(encode_variables(m, "NONE*"), "\x1a");
}

TEST(MemFile, ReadingStopsQuietlyWhereTheFileEnds) {
  // An entry takes 32 bytes and its value: 40 for the date, 33 for the logical, 40 for the number
  // and 35 for "A:" with its NUL, 148 together.
  const std::string full = encode_variables(sample_memory(), "DEF*");
  // Entry starts: DEFDATE 0, DEFL 40, DEFNUM 73, DEFZIP 113, end byte 148.
  struct Case {
    std::size_t cut;
    int assigned;
  } const kCases[] = {{0, 0},   {31, 0},  {39, 0},  {40, 1},  {72, 1}, {73, 2},
                      {112, 2}, {113, 3}, {147, 3}, {148, 4}, {149, 4}};
  // A cut at 39 lacks the date's last byte, so nothing is assigned, while a cut at 148 lacks just
  // the end byte and all four values are read.
  for (const auto& c : kCases) {
    Memory m;
    EXPECT_EQ(decode_variables(std::string_view(full).substr(0, c.cut), m), c.assigned) << c.cut;
  }
}

TEST(MemFile, TextLengthPastTheEndStopsReading) {
  // DEFB claims 65,535 bytes where 5 follow. DEFA, read before it, stays assigned.
  std::string bytes =
      header("DEFA", 'L', 1, 0) + std::string(1, '\1') + header("DEFB", 'C', 0xFF, 0xFF) + "short";
  Memory m;
  EXPECT_EQ(decode_variables(bytes, m), 1);
  EXPECT_FALSE(m.contains("DEFB"));
}

TEST(MemFile, OddEntriesAreReadSafely) {
  std::string name11(11, 'N');                                               // no NUL in the name field
  std::string bytes = header(name11, 'L', 1, 0) + std::string(1, '\7') +     // any non-zero byte is true
                      header("DEFD", 'D', 1, 0) + hex("000000000000f87f") +  // NaN: a blank date
                      header("DEFX", 'Q', 0, 0) + header("DEFY", 'L', 1, 0) + std::string(1, '\1');
  Memory m;
  // The two are the logical and the blank date. DEFY is well formed but lies behind the entry of
  // type Q, whose size cannot be known.
  EXPECT_EQ(decode_variables(bytes, m), 2);
  EXPECT_TRUE(m.find("NNNNNNNNNN")->as_logical());
  EXPECT_TRUE(m.find("DEFD")->as_date().blank());
  EXPECT_FALSE(m.contains("DEFY")) << "an unknown type ends the reading";
}

TEST(MemFile, FileNameGetsMemExtension) {
  EXPECT_EQ(variable_file_name("DEFAULT"), "DEFAULT.MEM");
  EXPECT_EQ(variable_file_name("DEFAULT.SAV"), "DEFAULT.SAV");
  EXPECT_EQ(variable_file_name("..\\CAT\\DEFAULT"), "..\\CAT\\DEFAULT.MEM");
}

class MemFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lookup answers for drive C alone, so the tests do not depend on the variables of the
    // machine they run on.
    drives_ = platform::Drives::from_environment(
        [this](const std::string& n) -> std::optional<std::string> {
          if (n == "TARSEL_DRIVE_C") return dir_.path().string();
          return std::nullopt;
        },
        dir_.path());
  }
  testing::TempDir dir_;
  platform::Drives drives_;
};

TEST_F(MemFileOnDisk, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  // The old file has a lower-case name. The save must find it for "DEFAULT" and keep that
  // spelling, or the directory listing below would differ.
  dir_.write("default.mem", "old");
  ASSERT_TRUE(save_variables(drives_, sample_memory(), "DEFAULT", "DEF*").ok());
  EXPECT_EQ(dir_.read("default.mem"), encode_variables(sample_memory(), "DEF*"));
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"default.mem"});
  Memory back;
  ASSERT_TRUE(restore_variables(drives_, back, "DEFAULT.MEM", 4).ok());
  EXPECT_EQ(*back.find("DEFZIP"), Value::text("A:"));
}

// Four entries of the longest texts and the end byte are as long as the
// saved answers can make the file; one byte more and it is damaged, and
// so is a hole of 2 GB after sound entries, which is never read whole.
TEST_F(MemFileOnDisk, AFileLongerThanItsEntriesCanMakeItIsDamagedAndChangesNothing) {
  Memory longest;
  for (const char* name : {"DEFA", "DEFB", "DEFC", "DEFD"}) longest.set(name, Value::text(std::string(65534, 'x')));
  const std::string bytes = encode_variables(longest, "DEF*");
  // The size is 4 * 65,567 + 1 = 262,269 bytes, so the first restore runs exactly at the cap.
  ASSERT_EQ(bytes.size(), variable_file_cap(4));
  dir_.write("DEFAULT.MEM", bytes);
  Memory back;
  EXPECT_TRUE(restore_variables(drives_, back, "DEFAULT", 4).ok());
  EXPECT_EQ(back.find("DEFD")->as_text().size(), 65534u);

  // This makes the file cap + 1 bytes long, the shortest that must be refused.
  dir_.write("DEFAULT.MEM", bytes + "\x1A");
  Memory after_longer;
  EXPECT_EQ(restore_variables(drives_, after_longer, "DEFAULT", 4).kind(), Status::Kind::kCorruption);
  EXPECT_EQ(after_longer.find("DEFA"), nullptr);

  dir_.write("DEFAULT.MEM", encode_variables(sample_memory(), "DEF*"));
  // truncate lengthens the file here to 2^31 bytes. The added part reads as zeros, and the entries
  // at the front are still sound.
  ASSERT_EQ(::truncate((dir_ / "DEFAULT.MEM").c_str(), off_t{2} << 30), 0);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is the peak so far and does not fall, so the test compares its growth. Linux gives
  // it in kilobytes, which makes the bound below 64 MiB.
  const long before = usage.ru_maxrss;
  Memory after_hole;
  EXPECT_EQ(restore_variables(drives_, after_hole, "DEFAULT", 4).kind(), Status::Kind::kCorruption);
  EXPECT_EQ(after_hole.find("DEFZIP"), nullptr);
  ::getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss - before, 64 * 1024);
}

TEST_F(MemFileOnDisk, FailuresKeepTheOldFile) {
  // The directory NOWHERE does not exist, so the save ends while resolving the name, before it
  // creates a replacement file.
  EXPECT_EQ(save_variables(drives_, sample_memory(), "NOWHERE\\DEFAULT", "DEF*").code(), 3);
  Memory m;
  EXPECT_EQ(restore_variables(drives_, m, "DEFAULT", 4).kind(), Status::Kind::kNotFound);
  fs::create_directory(dir_.path() / "DEFAULT.MEM");  // a directory in the way
  EXPECT_FALSE(save_variables(drives_, sample_memory(), "DEFAULT", "DEF*").ok());
  EXPECT_TRUE(fs::is_directory(dir_.path() / "DEFAULT.MEM"));
  // The directory in the way is the one entry left, so the failed save has removed its temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// A DEFAULT.MEM that a disc planted as a link to a file of the user's, a
// second name of one, or a FIFO: the saved answers take the name, and
// nothing is written through it.
TEST_F(MemFileOnDisk, PlantedNameIsReplacedNeverWrittenThrough) {
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    // The victim lies in a directory of its own, new for each kind, so a write that followed the
    // planted name would show there.
    const testing::TempDir outside;
    testing::plant(kind, dir_.path() / "DEFAULT.MEM", outside / "VICTIM");
    ASSERT_TRUE(save_variables(drives_, sample_memory(), "DEFAULT", "DEF*").ok());
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "VICTIM"));
    EXPECT_TRUE(testing::own_plain_file(dir_.path() / "DEFAULT.MEM"));
  }
}

}  // namespace
}  // namespace tarsel::tables
