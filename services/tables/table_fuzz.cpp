// Fuzzes the table and memo reader: the input is a table file image,
// optionally followed by the separator "\n--MEMO--\n" and a memo file image.
// Both are written to scratch files, the table is opened with its memo file
// (either memo form, as the version byte says) and every field of every
// record is read, memo texts included.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/tables/table.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::string_view kMemoSeparator = "\n--MEMO--\n";

void read_every_field(const tarsel::tables::Table& table) {
  const auto field_count = static_cast<int>(table.fields().size());
  for (std::uint32_t recno = 1; recno <= table.record_count(); ++recno) {
    const std::string_view record = table.record(recno);
    (void)tarsel::tables::Table::deleted(record);
    for (int field = 0; field < field_count; ++field) {
      (void)table.field_value(record, field);
      (void)table.blank_value(field);
    }
  }
  (void)table.record(0);
  (void)table.record(table.record_count() + 1);
  (void)table.blank_record();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarsel::testing::TempDir dir;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find(kMemoSeparator);
  const std::string_view dbf = input.substr(0, cut);
  const bool has_memo = cut != std::string_view::npos;
  dir.write("FUZZ.DBF", dbf);
  if (has_memo) dir.write("FUZZ.DBT", input.substr(cut + kMemoSeparator.size()));

  tarsel::tables::Table table;
  std::optional<std::filesystem::path> memo;
  if (has_memo) memo = dir / "FUZZ.DBT";
  if (table.open(dir / "FUZZ.DBF", memo).ok()) read_every_field(table);
  table.close();
  return 0;
}
