// Fuzzes the converter's reading of any table version: the input is a table
// file image, optionally followed by the separator "\n--MEMO--\n" and a memo
// file image, written beside it under both memo names (.DBT and .FPT). The
// table is opened as tarsel-convert opens it, checked for damage, and every
// record decoded and written as CSV, JSON Lines and the two ASCII forms.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "services/report_output/conversion_line.h"
#include "tests/support/temp_dir.h"
#include "tools/convert/record_cells.h"
#include "tools/convert/table_check.h"
#include "tools/convert/text_rows.h"

namespace {

constexpr std::string_view kMemoSeparator = "\n--MEMO--\n";

void convert_every_record(const tarsel::convert::SourceTable& source, const tarsel::platform::Utf8Decoder& decoder) {
  using namespace tarsel::convert;
  RecordCells cells(source, decoder, CellOptions{});
  TextRowOptions csv_options;
  const TextRows csv(csv_options, cells.columns());
  TextRowOptions json_options;
  json_options.form = TextForm::kJsonLines;
  const TextRows json(json_options, cells.columns());
  const tarsel::reports::ConversionLine columnar(source.table, tarsel::reports::ConversionForm::kColumnar);
  const tarsel::reports::ConversionLine delimited(source.table, tarsel::reports::ConversionForm::kDelimited);
  // Spreadsheet-safe, for a terminal, with another delimiter and a null text.
  TextRowOptions safe_options;
  safe_options.spreadsheet_safe = true;
  safe_options.terminal = tarsel::platform::VisibleForm{};
  safe_options.delimiter = ';';
  safe_options.bom = true;
  safe_options.null_text = "\\N";
  const TextRows safe_csv(safe_options, cells.columns());
  std::string out;
  RowNotes notes;
  for (std::uint32_t r = 1; r <= source.table.record_count(); ++r) {
    const std::string_view record = source.table.record(r);
    cells.decode(record);
    out.clear();
    csv.append_row(cells, false, out, notes);
    safe_csv.append_row(cells, false, out, notes);
    json.append_row(cells, true, out, notes);
    columnar.append(record, out);
    delimited.append(record, out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarsel::testing::TempDir dir;
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  static std::unique_ptr<tarsel::platform::Utf8Decoder> decoder = [] {
    std::unique_ptr<tarsel::platform::Utf8Decoder> d;
    tarsel::platform::Utf8Decoder::open("CP437", d);
    return d;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find(kMemoSeparator);
  dir.write("FUZZ.DBF", input.substr(0, cut));
  const std::string_view memo = cut == std::string_view::npos ? "" : input.substr(cut + kMemoSeparator.size());
  dir.write("FUZZ.DBT", memo);
  dir.write("FUZZ.FPT", memo);

  tarsel::convert::SourceTable source;
  std::string error;
  if (tarsel::convert::open_source((dir / "FUZZ.DBF").string(), source, error)) {
    tarsel::convert::check_table(source, sink, tarsel::platform::VisibleForm{});
    convert_every_record(source, *decoder);
  }
  return 0;
}
