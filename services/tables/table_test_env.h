#pragma once
// For the table engine's tests: a temporary directory that is the current
// directory of drive C:, a recording reporter and a Database on them, and a
// quick way to write small tables.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "services/tables/database.h"
#include "services/tables/table_writer.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/temp_dir.h"

namespace tarsel::tables {

struct TableTestEnv {
  testing::TempDir dir;
  platform::Drives drives = platform::Drives::from_environment(
      [](const std::string&) { return std::optional<std::string>(); }, dir.path());
  testing::RecordingReporter reporter;
  Database db{drives, &reporter};

  // Writes dir/NAME.DBF with `fields`; each row gives the fields' values in
  // order; a row whose first value is the text "*" is written deleted (the
  // marker takes no field).
  void write_table(const std::string& name, std::vector<DbfField> fields,
                   const std::vector<std::vector<Value>>& rows) {
    TableWriter w;
    if (!w.create(dir / (name + ".DBF"), std::move(fields), *Date::from_ymd(2026, 1, 2)).ok())
      throw std::runtime_error("create");
    for (const auto& row : rows) {
      std::size_t at = 0;
      if (!row.empty() && row[0].is_text() && row[0].as_text() == "*") {
        w.set_deleted(true);
        at = 1;
      }
      for (int f = 0; at < row.size(); ++at, ++f) w.set(f, row[at]);
      w.add_record();
    }
    if (!w.finish().ok()) throw std::runtime_error("finish");
  }
};

inline Value T(const char* s) { return Value::text(s); }
inline Value N(double v) { return Value::number(v); }
inline Value D(int y, int m, int d) { return Value::date(*Date::from_ymd(y, m, d)); }

}  // namespace tarsel::tables
