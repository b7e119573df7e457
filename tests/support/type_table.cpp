/*
 * Builds the table in one pass of a TableWriter: create with the field list, one set of values and
 * add_record() per type, then finish().
 */
#include "tests/support/type_table.h"

#include <stdexcept>

#include "services/tables/table_writer.h"

namespace tarsel::testing {

void write_file_types(const std::filesystem::path& dir, const std::vector<FileType>& types,
                      bool with_library) {
  std::vector<tables::DbfField> fields = {{"TYPE", 'C', 10, 0, 0}, {"DEFINITION", 'M', 10, 0, 0}};
  if (with_library) fields.push_back({"LIBRARY", 'C', 8, 0, 0});
  tables::TableWriter w;
  Status s = w.create(dir / "DBTYPES.DBF", fields, *tables::Date::from_ymd(2026, 12, 1));
  for (const FileType& t : types) {
    if (!s.ok()) break;
    w.set("TYPE", tables::Value::text(t.type));
    w.set("DEFINITION", tables::Value::text(t.definition));
    if (with_library) w.set("LIBRARY", tables::Value::text(t.library));
    w.add_record();
  }
  if (s.ok()) s = w.finish();
  // A failed create() skips the records and finish() and comes here too, so its message reaches
  // the test as an exception.
  if (!s.ok()) throw std::runtime_error("writing a file-type table: " + s.message());
}

}  // namespace tarsel::testing
