#pragma once
// The fixture catalogue of the report tests, written with the table writer:
// eight products that hold the cases the reports must get right, in a table
// whose DISKNUM has room for 1000 and whose FILESIZE has one decimal.
//
//  rec  NAME               CATNAME  TYPE     FILESIZE DISKNUM RELDATE   DESCRIPTIO
//   1   Chess              CHESS    Game       1200      3    19950307  short
//   2   Blank cat          (blank)  Game        100      2    19960101  "never listed"
//   3   Orphan             (blank)  Lost         50      5    19970101  the only Lost product
//   4   Editor             EDIT     Utility     300      1    (empty)   46 characters
//   5   Big disk           BIGDISK  Utility    9000   1000    20001231  over 361 characters
//   6   Not in library     NOTLIB   Game         10      0    20030102  exactly 45 characters
//   7   '  The "best" one' QUOTE    Game     (blank)     1    19990630  first word of 50, deleted
//   8   Continuation       CONT64   Utility      20      2    19980515  continuation of exactly 64
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/context.h"
#include "services/tables/table_writer.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::reports::test {

inline std::string run(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }
inline std::string rep(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

inline const std::string kDesc46 = run(40, 'a') + " " + run(5, 'b');
inline const std::string kDesc45 = run(30, 'n') + " " + run(14, 'o');
inline const std::string kDescLong = rep("abcdefghi ", 50).substr(0, 499);
inline const std::string kDescWord50 = run(50, 'w') + " then more";
inline const std::string kDesc64 = run(44, 'p') + " " + run(64, 'q');

inline std::vector<tables::DbfField> fixture_fields() {
  auto f = [](const char* name, char type, int length, int decimals = 0) {
    tables::DbfField field;
    field.name = name;
    field.type = type;
    field.length = length;
    field.decimals = decimals;
    return field;
  };
  return {f("NAME", 'C', 20),   f("CATNAME", 'C', 8), f("TYPE", 'C', 10),      f("FILESIZE", 'N', 8, 1),
          f("DISKNUM", 'N', 4), f("RELDATE", 'D', 8), f("DESCRIPTIO", 'M', 10)};
}

struct FixtureRecord {
  std::string name, catname, type;
  double filesize;  // negative: left blank
  double disknum;
  std::string reldate;  // YYYYMMDD or empty
  std::string description;
  bool deleted = false;
};

inline std::vector<FixtureRecord> fixture_records() {
  return {
      {"Chess", "CHESS", "Game", 1200, 3, "19950307", "A chess game"},
      {"Blank cat", "", "Game", 100, 2, "19960101", "never listed"},
      {"Orphan", "", "Lost", 50, 5, "19970101", "the only Lost product"},
      {"Editor", "EDIT", "Utility", 300, 1, "", kDesc46},
      {"Big disk", "BIGDISK", "Utility", 9000, 1000, "20001231", kDescLong},
      {"Not in library", "NOTLIB", "Game", 10, 0, "20030102", kDesc45},
      {"  The \"best\" one", "QUOTE", "Game", -1, 1, "19990630", kDescWord50, true},
      {"Continuation", "CONT64", "Utility", 20, 2, "19980515", kDesc64},
  };
}

inline void write_table(const std::filesystem::path& dbf, const std::vector<tables::DbfField>& fields,
                        const std::vector<FixtureRecord>& records) {
  tables::TableWriter w;
  ASSERT_TRUE(w.create(dbf, fields).ok());
  const bool has_memo = fields.back().type == 'M';
  for (const FixtureRecord& r : records) {
    w.set("NAME", tables::Value::text(r.name));
    w.set("CATNAME", tables::Value::text(r.catname));
    w.set("TYPE", tables::Value::text(r.type));
    if (r.filesize >= 0) w.set("FILESIZE", tables::Value::number(r.filesize));
    w.set("DISKNUM", tables::Value::number(r.disknum));
    w.set("RELDATE", tables::Value::date(tables::Date::from_dbf(r.reldate)));
    if (has_memo) w.set("DESCRIPTIO", tables::Value::text(r.description));
    w.set_deleted(r.deleted);
    w.add_record();
  }
  ASSERT_TRUE(w.finish().ok());
}

inline void write_types(const std::filesystem::path& dir) {
  tables::DbfField type;
  type.name = "TYPE";
  type.type = 'C';
  type.length = 10;
  tables::TableWriter w;
  ASSERT_TRUE(w.create(dir / "DBTYPES.DBF", {type}).ok());
  w.set("TYPE", tables::Value::text("Game"));
  w.add_record();
  ASSERT_TRUE(w.finish().ok());
}

// A context on a fresh directory holding the fixture catalogue, opened as
// the start-up leaves it, with a recording failure reporter.
struct ReportsFixture {
  testing::TempDir dir;
  testing::RecordingReporter reporter;
  std::unique_ptr<Context> ctx;

  explicit ReportsFixture(std::vector<FixtureRecord> records = fixture_records()) {
    write_table(dir / "TARSEL.DBF", fixture_fields(), records);
    write_types(dir.path());
    ctx = testing::make_test_context(dir.path());
    ctx->db.set_reporter(&reporter);
    testing::open_catalogue(*ctx);
  }
  std::string read(std::string_view name) const { return dir.read(name); }
  bool exists(std::string_view name) const { return std::filesystem::exists(dir / name); }
};

}  // namespace tarsel::reports::test
