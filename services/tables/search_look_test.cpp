#include "services/tables/search_look.h"

#include <gtest/gtest.h>

#include <random>

#include "services/expr/expr_expression.h"
#include "services/tables/dbf_memo.h"
#include "services/tables/memo_format.h"
#include "services/tables/record_scope.h"
#include "tests/support/foreign_table.h"
#include "tests/support/temp_dir.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

constexpr const char* kFolded = "TEXT $ UPPE(NAME + VENDOR + NOTES + ADVERT)";
constexpr const char* kKept = "TEXT $ NAME + VENDOR + NOTES + ADVERT";
constexpr const char* kWithFixedText = "TEXT $ UPPE(NOTES + '|' + NAME + ADVERT)";
constexpr ScanKind kKinds[] = {ScanKind::kPlain, ScanKind::kSse2, ScanKind::kAvx2};

std::vector<DbfField> search_fields() {
  return {{"NAME", 'C', 8, 0, 0},
          {"VENDOR", 'C', 6, 0, 0},
          {"SIZE", 'N', 4, 0, 0},
          {"NOTES", 'M', 10, 0, 0},
          {"ADVERT", 'M', 10, 0, 0}};
}

// A memo field naming `block` as dBASE writes it (blanks: no memo).
std::string pointer(std::uint32_t block) {
  std::string digits = block ? std::to_string(block) : "";
  return std::string(10 - digits.size(), ' ') + digits;
}

// A memo file in the dBASE III form, built memo by memo.
struct MemoBytes {
  std::string bytes = MemoFile::header_block(1);
  // The text, its two end bytes and its fill; the block it starts at.
  std::uint32_t add(std::string_view text) { return add_raw(MemoFile::encode(text)); }
  // Bytes as they are, from the next block on.
  std::uint32_t add_raw(std::string_view raw) {
    const auto block = static_cast<std::uint32_t>(bytes.size() / MemoFile::kBlockSize);
    bytes += raw;
    bytes.resize((bytes.size() + MemoFile::kBlockSize - 1) / MemoFile::kBlockSize * MemoFile::kBlockSize, '\0');
    return block;
  }
};

std::string record(std::string_view name, std::string_view vendor, const std::string& notes, const std::string& advert) {
  std::string r = " " + std::string(name.substr(0, 8));
  r.resize(9, ' ');
  r += vendor.substr(0, 6);
  r.resize(15, ' ');
  return r + "   1" + notes + advert;
}

// A table and its memo file written byte by byte, opened.
struct Files {
  Files(const std::vector<std::string>& records, const std::string& memo, std::uint8_t version = 0x83,
        const char* memo_name = "CAT.DBT", std::vector<DbfField> fields = search_fields()) {
    dir.write("CAT.DBF", testing::foreign_table_bytes({version, 0, std::move(fields), records}));
    dir.write(memo_name, memo);
    if (!table.open(dir / "CAT.DBF", dir / memo_name).ok()) throw std::runtime_error("open");
  }
  testing::TempDir dir;
  Table table;
};

struct LookShape {
  MemoWindow::Sizes windows;
  std::uint32_t stretch = SearchLook::kStretchRecords;
};

// The look's verdict on every record, in turn, against the filter's test
// of each record on its own.
void expect_verdicts_of_the_filter(const Table& table, const char* filter_text, const std::string& needle,
                                   const LookShape& shape, const std::string& what) {
  Memory memory;
  memory.set("TEXT", Value::text(needle));
  const Expression filter = Expression::compile(filter_text);
  RecordScope scope(table, memory, false);
  scope.stand_on(1);
  const std::optional<SoleSearch> search = filter.sole_search(scope);
  ASSERT_TRUE(search) << filter_text;
  const std::uint32_t count = table.record_count();
  for (ScanKind kind : kKinds) {
    if (!scan_kind_runs(kind)) continue;
    SearchLook look(table, *search, kind, shape.windows, shape.stretch);
    for (std::uint32_t r = 1; r <= count; ++r) {
      scope.stand_on(r);
      EXPECT_EQ(look.rules_out(r, count), !filter.test(scope))
          << what << ": record " << r << ", needle \"" << needle << "\", " << filter_text << ", scan "
          << static_cast<int>(kind) << ", windows " << shape.windows.most << "/" << shape.windows.tail
          << ", stretch " << shape.stretch;
    }
  }
}

// Letters in both cases, the code page's letters (82h/90h and A4h/A5h are
// the two cases of one letter there, never folded), and '[' and '{', which
// lie 20h apart as the two cases of a letter do.
std::string random_text(std::mt19937& rng, std::size_t max_length) {
  static const std::string kBytes = "ABab Qqz{[\x82\x90\xA4\xA5";
  std::string s(std::uniform_int_distribution<std::size_t>(0, max_length)(rng), ' ');
  for (char& c : s) c = kBytes[rng() % kBytes.size()];
  return s;
}

std::string random_needle(std::mt19937& rng, const std::vector<std::string>& joins, bool folded) {
  std::string from = joins[rng() % joins.size()];
  if (from.size() < 2 || rng() % 5 == 0) from = "b" + random_text(rng, 5);
  const std::size_t at = rng() % std::max<std::size_t>(1, from.size() - 1);
  std::string needle = from.substr(at, 1 + rng() % 5);
  return folded ? util::upper_ascii(needle) : needle;
}

LookShape random_shape(std::mt19937& rng) {
  static constexpr std::size_t kMost[] = {1, 16, 100, 600, 4096, 20000, std::size_t{256} << 10};
  return {{kMost[rng() % std::size(kMost)], 1 + rng() % 2000}, static_cast<std::uint32_t>(1 + rng() % 300)};
}

// How a random catalogue's memo file is laid out: the memos in record
// order, those of each field in turn, or in falling record order.
enum class MemoOrder { kRecords, kFields, kFalling };

// Catalogues of random records whose memos are of every length, some
// memo fields naming no memo, a block past the file's end, the memo of
// another record or a block inside another memo; the last memo of the file
// sometimes without its end bytes.
TEST(SearchLookTest, RulesOutExactlyTheRecordsTheFilterRejectsOnRandomCatalogues) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    const auto order = static_cast<MemoOrder>(seed % 3);
    const std::size_t count = 1 + rng() % 400;
    // Per record and memo field: its text, or how its field is damaged.
    std::vector<std::string> names, vendors, texts[2];
    std::vector<unsigned> kinds[2];
    for (std::size_t r = 0; r < count; ++r) {
      names.push_back(random_text(rng, 8));
      vendors.push_back(random_text(rng, 6));
      for (int m = 0; m < 2; ++m) {
        kinds[m].push_back(rng() % 20);
        texts[m].push_back(kinds[m].back() < 4 ? "" : random_text(rng, rng() % 8 ? 700 : 3000));
      }
    }
    MemoBytes memos;
    std::vector<std::uint32_t> blocks[2], written;
    for (int m = 0; m < 2; ++m) blocks[m].assign(count, 0);
    const auto write = [&](std::size_t r, int m) {
      if (kinds[m][r] < 4) return;
      blocks[m][r] = memos.add(texts[m][r]);
      written.push_back(blocks[m][r]);
    };
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t r = order == MemoOrder::kFalling ? count - 1 - i : i;
      if (order != MemoOrder::kFields) write(r, 0), write(r, 1);
    }
    if (order == MemoOrder::kFields)
      for (int m = 0; m < 2; ++m)
        for (std::size_t r = 0; r < count; ++r) write(r, m);
    std::vector<std::string> records, joins;
    for (std::size_t r = 0; r < count; ++r) {
      std::string fields[2];
      for (int m = 0; m < 2; ++m) {
        switch (kinds[m][r]) {
          case 0: fields[m] = pointer(0); break;
          case 1: fields[m] = pointer(900000); break;  // past the end
          case 2: fields[m] = "  12 3    "; break;    // no block number: no memo
          case 3:  // another record's memo, or a block inside one
            fields[m] = written.empty() ? pointer(0)
                                        : pointer(written[rng() % written.size()] + static_cast<std::uint32_t>(rng() % 2));
            break;
          default: fields[m] = pointer(blocks[m][r]);
        }
      }
      records.push_back(record(names[r], vendors[r], fields[0], fields[1]));
      std::string padded_name = names[r], padded_vendor = vendors[r];
      padded_name.resize(8, ' ');
      padded_vendor.resize(6, ' ');
      joins.push_back(padded_name + padded_vendor + texts[0][r] + texts[1][r]);
    }
    if (rng() % 3 == 0) {
      records.push_back(record("last", "one", pointer(memos.add_raw(random_text(rng, 900))), pointer(0)));
      joins.push_back("last    one   ");
    }
    const Files files(records, memos.bytes);
    for (int n = 0; n < 6; ++n) {
      const bool folded = n % 2 == 0;
      expect_verdicts_of_the_filter(files.table, n == 4 ? kWithFixedText : folded ? kFolded : kKept,
                                    random_needle(rng, joins, folded), random_shape(rng),
                                    "seed " + std::to_string(seed));
    }
  }
}

// The memo's end byte on either side of a window's last byte, with the
// needle's rarest pair just before it, and running on into the next memo.
TEST(SearchLookTest, AMemoThatEndsAtTheEdgeOfAWindow) {
  for (std::size_t window : {64u, 512u, 4096u}) {
    for (std::size_t length = window - 3; length <= window + 3; ++length) {
      MemoBytes memos;
      std::string notes(length - 2, 'e');
      notes += "QZ";
      const std::uint32_t first = memos.add(notes);
      const std::uint32_t second = memos.add("Jolly");
      const std::vector<std::string> records = {record("name", "vendor", pointer(first), pointer(second)),
                                                record("other", "vendor", pointer(second), pointer(first))};
      const Files files(records, memos.bytes);
      for (const char* needle : {"QZ", "EQZ", "QZJ", "ZJO", "QZX", "JQ"})
        expect_verdicts_of_the_filter(files.table, kFolded, needle, {{window, window}, 1},
                                      "memo of " + std::to_string(length) + " bytes");
    }
  }
}

// The texts of memos that the dBASE III form cuts or ends without an end
// byte: a memo longer than the longest read, the needle across the cut;
// and the last memo of a file that ends without its end bytes.
TEST(SearchLookTest, MemosCutAtTheLongestReadOrEndedByTheFile) {
  MemoBytes memos;
  std::string longest(kMemoCap + 100, 'e');
  longest.replace(kMemoCap - 2, 4, "QZJX");  // "QZ" within the text read, "JX" past it
  const std::uint32_t cut = memos.add_raw(longest);
  const std::uint32_t unended = memos.add_raw(std::string_view("an end in QZ\0\0", 14));
  const std::vector<std::string> records = {record("a", "b", pointer(cut), pointer(0)),
                                            record("c", "d", pointer(unended), pointer(cut))};
  const Files files(records, memos.bytes);
  for (const char* needle : {"QZ", "EQZ", "QZJ", "ZJX", "N QZ", "IN QZA"})
    for (std::size_t window : {std::size_t{4096}, std::size_t{256} << 10})
      expect_verdicts_of_the_filter(files.table, kFolded, needle, {{window, 512}, 2}, "cut or unended");
}

// Files that have shrunk since they were opened: a record or a memo that
// can no longer be read is left to the filter's test (which meets the
// failure itself), never taken as empty; those still there are looked at.
TEST(SearchLookTest, RecordsAndMemosThatCannotBeReadAreLeftToTheTest) {
  MemoBytes memos;
  const std::uint32_t kept = memos.add("a memo left whole");
  const std::uint32_t lost = memos.add("a memo cut off");
  const std::vector<std::string> records = {record("first", "v", pointer(lost), pointer(0)),
                                            record("second", "v", pointer(kept), pointer(0)),
                                            record("third", "v", pointer(0), pointer(0))};
  const Files files(records, memos.bytes);
  std::filesystem::resize_file(files.dir / "CAT.DBT", std::uint64_t{lost} * MemoFile::kBlockSize);
  const std::uintmax_t dbf_size = std::filesystem::file_size(files.dir / "CAT.DBF");
  std::filesystem::resize_file(files.dir / "CAT.DBF", dbf_size - 20);  // the end mark and half the third record
  Memory memory;
  memory.set("TEXT", Value::text("QZ"));
  const Expression filter = Expression::compile(kFolded);
  RecordScope scope(files.table, memory, false);
  scope.stand_on(1);
  const std::optional<SoleSearch> search = filter.sole_search(scope);
  ASSERT_TRUE(search);
  for (ScanKind kind : kKinds) {
    if (!scan_kind_runs(kind)) continue;
    SearchLook look(files.table, *search, kind, {64, 32}, 1);
    EXPECT_FALSE(look.rules_out(1, 3)) << "its memo is gone";
    EXPECT_TRUE(look.rules_out(2, 3)) << "its bytes are all there";
    EXPECT_FALSE(look.rules_out(3, 3)) << "the record is cut";
  }
}

// Memo files of the dBASE IV form (a memo's length before its text) and
// of the FoxPro form, whose texts the look takes as the table reads them.
TEST(SearchLookTest, TheOtherMemoForms) {
  const std::vector<std::string> texts = {"first QZ memo", std::string(700, 'q') + "zj", "", "\x1A" "after QZJ"};
  std::vector<std::uint32_t> at;
  const std::string foxpro = testing::foxpro_memo_bytes(texts, 64, at);
  for (const bool is_foxpro : {false, true}) {
    std::vector<std::string> records;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::uint32_t block = is_foxpro ? at[i] : static_cast<std::uint32_t>(i + 1);
      records.push_back(record("n", "v", pointer(block), pointer(is_foxpro ? at[(i + 1) % at.size()] : 1)));
    }
    const Files files(records, is_foxpro ? foxpro : testing::dbase4_memo_bytes(texts, 1024),
                      is_foxpro ? 0xF5 : 0x8B, is_foxpro ? "CAT.FPT" : "CAT.DBT");
    for (const char* needle : {"QZ", "QZJ", "Z MEMO", "QZJQ", "\x1A" "AFTER", "QQ", "ZJF"})
      expect_verdicts_of_the_filter(files.table, kFolded, needle, {{64, 64}, 3}, is_foxpro ? "FoxPro" : "dBASE IV");
  }
}

// Case folding reaches the letters a to z only: neither the code page's
// letters nor the bytes 20h apart from '[', '@' and the like are folded;
// a needle with a letter a to z is never found in the folded join, and an
// empty one nowhere.
TEST(SearchLookTest, FoldsTheLettersAToZOnly) {
  MemoBytes memos;
  const std::uint32_t notes = memos.add("caf\x82 [x] @home");
  const std::uint32_t advert = memos.add("ma\xA4" "ana {y} `q");
  const std::vector<std::string> records = {record("Caf\x90", "x{Y}", pointer(notes), pointer(advert))};
  const Files files(records, memos.bytes);
  for (const char* needle : {"CAF\x82", "CAF\x90", "MA\xA4", "MA\xA5", "[X]", "{X}", "{Y}", "[Y]", "@HOME", "`HOME",
                             "`Q", "@Q", "X{Y}", "X[Y]", "CAF\x90X{", "caf", "Caf", ""})
    for (const char* filter : {kFolded, kKept})
      expect_verdicts_of_the_filter(files.table, filter, needle, {}, "folding");
}

// What the look never answers: a filter that is not one search, or whose
// text to search for depends on the record or may fail to be a text.
TEST(SearchLookTest, OnlyASearchForAFixedTextIsOne) {
  MemoBytes memos;
  const Files files({record("name", "vendor", pointer(memos.add("notes")), pointer(0))}, memos.bytes);
  Memory memory;
  memory.set("TEXT", Value::text("AM"));
  memory.set("COUNT", Value::number(3));
  RecordScope scope(files.table, memory, false);
  scope.stand_on(1);
  const auto search = [&](const char* text) { return Expression::compile(text).sole_search(scope); };
  const std::optional<SoleSearch> folded = search(kFolded);
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded->needle, "AM");
  EXPECT_TRUE(folded->upper_case);
  ASSERT_EQ(folded->parts.size(), 4u);
  EXPECT_EQ(folded->parts[2].slot, files.table.field_index("NOTES"));
  const std::optional<SoleSearch> fixed = search("'me' $ vendor + '|' + name");
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->needle, "me");
  EXPECT_FALSE(fixed->upper_case);
  EXPECT_EQ(fixed->parts[1].slot, -1);
  EXPECT_EQ(fixed->parts[1].text, "|");
  for (const char* other : {"name $ vendor + notes", "TEXT $ name + size", "COUNT $ name", "UNDEFINED $ name",
                            ".NOT. TEXT $ name", "TEXT $ name .AND. .T.", "TEXT $ trim(name)", "TEXT = name"})
    EXPECT_FALSE(search(other)) << other;
}

}  // namespace
}  // namespace tarsel::tables
