#include "tools/convert/parallel_rows.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tarsel::convert {
namespace {

// The CSV of the fixture catalogue written with `parallel`, keeping the
// records `keep` keeps.
std::string csv_of(const SourceTable& source, ParallelRows parallel, const KeepRecord& keep, RowsWritten& written) {
  testing::TempDir dir;
  std::unique_ptr<platform::Utf8Decoder> decoder;
  EXPECT_TRUE(platform::Utf8Decoder::open("CP437", decoder).ok());
  const RecordCells cells(source, *decoder, CellOptions{});
  reports::ReportFile file(reports::FailureSite{});
  EXPECT_TRUE(file.create(dir / "OUT.CSV").ok());
  const TextRows rows(TextRowOptions{}, cells.columns());
  written = write_rows_in_parallel(source, "CP437", CellOptions{}, rows, keep, file, parallel);
  file.close();
  return dir.read("OUT.CSV");
}

TEST(ParallelRows, ChunksOnSeveralThreadsAreWrittenInRecordOrder) {
  testing::TempDir dir;
  testing::copy_fixture_catalogue(dir.path());
  SourceTable source;
  std::string error;
  ASSERT_TRUE(open_source((dir / "TARSEL.DBF").string(), source, error)) << error;
  const KeepRecord all = [](std::string_view) { return true; };
  RowsWritten one, many;
  const std::string alone = csv_of(source, ParallelRows{1, 1000}, all, one);
  const std::string side_by_side = csv_of(source, ParallelRows{3, 7}, all, many);
  EXPECT_EQ(one.rows, 60u);
  EXPECT_EQ(many.rows, 60u);
  EXPECT_EQ(side_by_side, alone);

  // Records left out are left out of every chunk.
  std::uint32_t seen = 0;
  const KeepRecord every_other = [&seen](std::string_view) { return seen++ % 2 == 0; };
  RowsWritten half;
  csv_of(source, ParallelRows{1, 7}, every_other, half);
  EXPECT_EQ(half.rows, 30u);
}

}  // namespace
}  // namespace tarsel::convert
