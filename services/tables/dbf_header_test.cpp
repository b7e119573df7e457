/*
 * Builds small table headers in memory, byte by byte, and checks what the header parser makes of
 * them. One builder lays out the level 3 and level 7 forms, another the dBASE II form. Both derive
 * the stored lengths from a list of descriptors, so the expected offsets can be worked out from
 * the same list. No records are written: a test that needs them only claims a larger file size.
 */
#include "services/tables/dbf_header.h"

#include <gtest/gtest.h>

#include <string>

namespace tarsel::tables {
namespace {

struct Descriptor {
  std::string name;
  char type;
  int length, decimals;
};

// Stores the low byte first: 300 (012Ch) becomes 2Ch at `at` and 01h after it. The string must
// already reach `at + 1`, since nothing here grows it.
void put16(std::string& s, std::size_t at, int v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

int record_length(const std::vector<Descriptor>& fields) {
  // Starts at 1 for the deleted mark, so an empty field list gives 1.
  int n = 1;
  for (const Descriptor& d : fields) n += d.length;
  return n;
}

// A header of the level-3 (32-byte descriptors) or level-7 (48-byte) layout,
// `extra` bytes of field properties after the 0Dh.
std::string header_bytes(std::uint8_t version, int level, const std::vector<Descriptor>& fields, int extra = 0) {
  const std::size_t prologue = level == 7 ? 68 : 32, size = level == 7 ? 48 : 32;
  const std::size_t type = level == 7 ? 32 : 11, length = level == 7 ? 33 : 16;
  std::string s(prologue, '\0');
  s[0] = static_cast<char>(version);
  s[4] = 2;  // two records
  put16(s, 8, static_cast<int>(prologue + size * fields.size() + 1 + static_cast<std::size_t>(extra)));
  put16(s, 10, record_length(fields));
  for (const Descriptor& f : fields) {
    std::string d(size, '\0');
    // Overwrites as many bytes as the name has, so the descriptor keeps its size and the rest
    // stays zero. A name longer than its room would run into the type byte.
    d.replace(0, f.name.size(), f.name);
    d[type] = f.type;
    d[length] = static_cast<char>(f.length & 0xFF);
    // A character field has no decimals, so this byte carries the high part of its length: 300 is
    // stored as 2Ch, then 01h.
    d[length + 1] = static_cast<char>(f.type == 'C' ? f.length >> 8 : f.decimals);
    s += d;
  }
  return s + '\x0D' + std::string(static_cast<std::size_t>(extra), '\0');
}

// `body` counts bytes said to follow the header but not passed in. At 0 the two records the header
// claims are absent, and parsing must still succeed.
Status parse(const std::string& bytes, DbfHeader& h, std::uint64_t body = 0) {
  return parse_dbf_header(bytes, bytes.size() + body, h);
}

TEST(DbfHeader, Level7DescriptorsGiveLongNamesAndTheirTypes) {
  const std::string name31(31, 'N');
  const std::vector<Descriptor> fields = {{name31, 'C', 300, 0}, {"ID", '+', 4, 0},  {"COUNT", 'I', 4, 0},
                                          {"RATIO", 'O', 8, 0},  {"AT", '@', 8, 0}, {"PIC", 'B', 10, 0},
                                          {"PRICE", 'N', 9, 2}};
  for (const std::uint8_t version : {std::uint8_t{0x8C}, std::uint8_t{0x04}}) {
    DbfHeader h;
    ASSERT_TRUE(parse(header_bytes(version, 7, fields, 14), h).ok()) << std::hex << int{version};
    EXPECT_EQ(h.level, 7);
    ASSERT_EQ(h.fields.size(), fields.size());
    EXPECT_EQ(h.fields[0].name, name31);
    EXPECT_EQ(h.fields[0].length, 300) << "a long character field";
    const std::string read = {h.fields[1].type, h.fields[2].type, h.fields[3].type, h.fields[4].type,
                              h.fields[5].type, h.fields[6].type};
    EXPECT_EQ(read, "++O@GN") << "its I is the long that + is, its B a binary memo";
    EXPECT_EQ(h.fields[2].letter(), 'I');
    EXPECT_EQ(h.fields[5].letter(), 'B');
    EXPECT_EQ(h.fields[6].decimals, 2);
    EXPECT_EQ(h.fields[6].offset, 1 + 300 + 4 + 4 + 8 + 8 + 10);
  }
}

TEST(DbfHeader, A04hTableWithDbase4DescriptorsStaysLevel3) {
  DbfHeader h;
  ASSERT_TRUE(parse(header_bytes(0x04, 3, {{"NAME", 'C', 20, 0}, {"PRICE", 'F', 9, 2}}), h).ok());
  EXPECT_EQ(h.level, 3);
  ASSERT_EQ(h.fields.size(), 2u);
  EXPECT_EQ(h.fields[1].type, 'N');
  EXPECT_EQ(h.fields[1].letter(), 'F');
}

TEST(DbfHeader, ATableWithoutFieldsHasRecordsOfTheDeletedMarkAlone) {
  DbfHeader h;
  ASSERT_TRUE(parse(header_bytes(0x03, 3, {}), h).ok());
  EXPECT_TRUE(h.fields.empty());
  EXPECT_EQ(h.header_length, 33);
  EXPECT_EQ(h.record_length, 1);
  std::string unended = header_bytes(0x03, 3, {});
  // Byte 32 is where the 0Dh stands when there are no fields; the stored header length remains 33.
  unended[32] = 'X';
  EXPECT_FALSE(parse(unended, h).ok()) << "a field list without its 0Dh is still damage";
}

// A dBASE II header: 16-bit count, 16-byte descriptors, records at 521
// (or right after the 0Dh in a file sized so).
std::string dbase2_header(bool room_for_32) {
  std::string s(8, '\0');
  s[0] = 0x02;
  put16(s, 1, 300);  // 300 records
  s[3] = 7, s[4] = 14, s[5] = 84;
  put16(s, 6, 1 + 10 + 6 + 1);
  const Descriptor fields[] = {{"NAME", 'C', 10, 0}, {"PRICE", 'N', 6, 2}, {"PAID", 'L', 1, 0}};
  for (const Descriptor& f : fields) {
    std::string d(16, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[12] = static_cast<char>(f.length);
    d[15] = static_cast<char>(f.decimals);
    s += d;
  }
  s += '\x0D';
  if (room_for_32) s.resize(521, '\0');
  return s;
}

TEST(DbfHeader, DbaseTwoHeaderCountsIn16BitsAndStartsRecordsAt521) {
  // Only the file size tells the two forms apart. Without the room the file has 57 + 5401 = 5458
  // bytes; records starting at 521 would leave space for just 274 of the 300, so they must start
  // at 57.
  for (const bool room : {true, false}) {
    DbfHeader h;
    ASSERT_TRUE(parse(dbase2_header(room), h, 300 * 18 + 1).ok()) << room;
    EXPECT_EQ(h.level, 2);
    EXPECT_EQ(h.record_count, 300u);
    EXPECT_EQ(h.record_length, 18);
    EXPECT_EQ(h.header_length, room ? 521 : 8 + 3 * 16 + 1);
    ASSERT_EQ(h.fields.size(), 3u);
    EXPECT_EQ(h.fields[1].name, "PRICE");
    EXPECT_EQ(h.fields[1].decimals, 2);
    // The deleted mark, NAME and PRICE come before it: 1 + 10 + 6 = 17.
    EXPECT_EQ(h.fields[2].offset, 17);
    int y = 0, m = 0, d = 0;
    h.last_update.ymd(y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 19840714);
  }
}

}  // namespace
}  // namespace tarsel::tables
