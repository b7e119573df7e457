/*
 * Checks that rows made on several threads come out byte for byte as rows made one after another,
 * and that a failed write leaves the old output file in place. The helpers convert into a
 * temporary directory and return the finished file as one string, so a lost, doubled or misplaced
 * row shows as a difference. For the text lines the expected bytes are computed record by record
 * with no chunks or threads. Random tables, some cut short, are run through several thread counts
 * and chunk sizes. The failing writes come from faults handed to the output file, and the
 * recording reporter supplies the answers.
 */
#include "tools/convert/parallel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/program_exit.h"
#include "services/tables/binary_fields.h"
#include "tests/support/foreign_table.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/temp_dir.h"

namespace tarsel::convert {
namespace {

using reports::ConversionForm;
using reports::ConversionLine;
using tables::DbfField;

// Keeps no state and ignores the deleted mark, so several threads may call it and marked records
// are written too.
const KeepRecord kAll = [](std::uint32_t, std::string_view) { return true; };

// Every thread tests with the same function.
MakeKeepRecord shared(const KeepRecord& keep) {
  // The maker hands out copies of one function, but a copy of a lambda that captured by reference
  // still reaches the same variable. A test that changes such a variable may therefore run on one
  // thread only.
  return [keep] { return keep; };
}

// The CSV of the fixture catalogue written with `parallel`, keeping the
// records `keep` keeps.
std::string csv_of(const SourceTable& source, ParallelRows parallel, const KeepRecord& keep, RowsWritten& written) {
  testing::TempDir dir;
  std::unique_ptr<platform::Utf8Decoder> decoder;
  EXPECT_TRUE(platform::Utf8Decoder::open("CP437", decoder).ok());
  // These cells serve only to give the column names to the row writer. The conversion gets the
  // name of the code page and the options again below, and both must agree with these or the
  // header and the values would be decoded differently.
  const RecordCells cells(source, *decoder, CellOptions{});
  reports::ReportFile file(reports::FailureSite{});
  EXPECT_TRUE(file.create(dir / "OUT.CSV").ok());
  const TextRows rows(TextRowOptions{}, cells.columns());
  written = write_rows_in_parallel(source, "CP437", CellOptions{}, rows, shared(keep), file, parallel);
  // Closed before reading back, so the string compared is that of the finished file.
  file.close();
  return dir.read("OUT.CSV");
}

TEST(ParallelRows, ChunksOnSeveralThreadsAreWrittenInRecordOrder) {
  testing::TempDir dir;
  testing::copy_fixture_catalogue(dir.path());
  SourceTable source;
  std::string error;
  ASSERT_TRUE(open_source((dir / "TARSEL.DBF").string(), source, error)) << error;
  RowsWritten one, many;
  const std::string alone = csv_of(source, ParallelRows{1, 1000}, kAll, one);
  // The 60 records in chunks of 7 make eight full chunks and a last one of 4, shared among three
  // threads, while the run above holds them all in a single chunk of 1000.
  const std::string side_by_side = csv_of(source, ParallelRows{3, 7}, kAll, many);
  EXPECT_EQ(one.rows, 60u);
  EXPECT_EQ(many.rows, 60u);
  EXPECT_EQ(side_by_side, alone);
  EXPECT_EQ(csv_of(source, ParallelRows{0, 7}, kAll, many), alone) << "made by the calling thread";

  // Records left out are left out of every chunk.
  std::uint32_t seen = 0;
  // Keeps the first, third, fifth call and so on, so 60 calls keep 30 records. The counter is
  // captured by reference and has no lock, which is why this run uses one thread, and the count
  // rests on one call per record.
  const KeepRecord every_other = [&seen](std::uint32_t, std::string_view) { return seen++ % 2 == 0; };
  RowsWritten half;
  csv_of(source, ParallelRows{1, 7}, every_other, half);
  EXPECT_EQ(half.rows, 30u);
}

// A random table of `records` records: character, number, date and
// logical values in and out of their text forms, a library number that is
// often 0, deleted records, and (with `memos`) a memo field and its file.
// `cut` bytes are cut off the end of the table file.
struct RandomTable {
  // Declared before the source, so it is destroyed after it: the table is closed before its
  // directory goes.
  testing::TempDir dir;
  SourceTable source;

  RandomTable(unsigned seed, int records, bool memos, std::size_t cut = 0) {
    // A fixed seed makes a failing table repeatable with the same standard library. The
    // distribution's results may differ between libraries, so the tests compute what they expect
    // from the table rather than from stored text.
    std::mt19937 random(seed);
    const auto pick = [&random](const std::vector<std::string>& from) {
      // Both bounds of the distribution are included, hence the minus one; an empty list would
      // wrap round to a huge bound.
      return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    testing::ForeignTable t;
    t.version = memos ? 0x83 : 0x03;
    // With the deleted mark a record takes 1+12+8+4+8+1 = 34 bytes, or 44 with the memo field.
    // Each value listed below must fill its field exactly, or the fields after it would shift;
    // only the names are padded.
    t.fields = {DbfField{"NAME", 'C', 12, 0, 0}, DbfField{"PRICE", 'N', 8, 2, 0},
                DbfField{"DISKNUM", 'N', 4, 0, 0}, DbfField{"RELDATE", 'D', 8, 0, 0},
                DbfField{"OK", 'L', 1, 0, 0}};
    if (memos) t.fields.push_back(DbfField{"NOTES", 'M', 10, 0, 0});
    const std::vector<std::string> names = {"Alpha", "beta \"q\"", "Gamma, Inc.",
                                            "",      "  lead",     "twelve chars"};
    // Besides plain prices there are a left-aligned one, a blank, a negative zero, leading zeros
    // and letters, where writing the stored bytes and writing the value could differ.
    const std::vector<std::string> prices = {"   12.50", "12.5    ", "        ", "   -0.00", "  007.10",
                                             "    abc ", "-1234.56", "    0.05"};
    // Two of the six choices are 0, so the library test leaves records out at irregular places and
    // the chunks keep different numbers of rows.
    const std::vector<std::string> disks = {"   0", "   0", "  17", "   3", "    ", "9999"};
    const std::vector<std::string> dates = {"19930101", "        ", "00000000", "2024x101", "20240229",
                                            "19991231"};
    const std::vector<std::string> logicals = {"T", "F", "?", " ", "y"};
    std::vector<std::string> memo_texts;
    for (int r = 0; r < records; ++r) {
      std::string name = pick(names);
      name.resize(12, ' ');
      std::string record = std::string(random() % 5 == 0 ? "*" : " ") + name + pick(prices) + pick(disks) +
                           pick(dates) + pick(logicals);
      if (memos) {
        memo_texts.push_back("memo of record " + std::to_string(r + 1));
        // The number is taken after the push, so it counts from 1, and is right-aligned in ten
        // bytes: record 12 gets eight blanks and 12.
        std::string block = std::to_string(memo_texts.size());
        record += std::string(10 - block.size(), ' ') + block;
      }
      t.records.push_back(record);
    }
    std::string bytes = testing::foreign_table_bytes(t);
    // The minimum keeps the subtraction from wrapping when the cut is larger than the file.
    bytes.resize(bytes.size() - std::min(cut, bytes.size()));
    dir.write("RANDOM.DBF", bytes);
    if (memos) dir.write("RANDOM.DBT", testing::dbase4_memo_bytes(memo_texts));
    std::string error;
    EXPECT_TRUE(open_source((dir / "RANDOM.DBF").string(), source, error)) << error;
  }
};

// The line of a record from the text form of each written value, computed
// from the value (from the stored bytes in a table without memo fields).
std::string line_of_values(const tables::Table& table, ConversionForm form, std::string_view record) {
  // Without memo fields the stored bytes are written, padded to the field's width; with them the
  // text is formed anew from the value. Binary types go through the value in both cases, as their
  // bytes are not text.
  const bool stored_form = !table.header().has_memo_fields();
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < table.fields().size(); ++i) {
    const DbfField& f = table.fields()[i];
    if (reports::left_out_of_conversions(f.type)) continue;
    const DbfField shown = tables::display_field(f);
    const int field = static_cast<int>(i);
    std::string text;
    if (stored_form && !tables::is_binary_field_type(f.type))
      reports::append_padded(table.raw_field(record, field), shown.length, text);
    else
      reports::append_text_form(shown, table.field_value(record, field), text);
    if (form == ConversionForm::kColumnar) {
      out += text;
      continue;
    }
    // The comma depends on whether a field was written before, not on the index, so a left-out
    // field leaves no empty place even when it comes first.
    if (!first) out += ',';
    first = false;
    reports::append_delimited(shown.type, text, out);
  }
  return out + "\r\n";
}

// The lines of the kept records one after another, one value at a time.
std::string lines_one_by_one(const SourceTable& source, ConversionForm form, const KeepRecord& keep) {
  // Record numbers start at 1. The records are taken in order on the calling thread, which gives
  // the order the parallel runs must match.
  std::string out;
  for (std::uint32_t r = 1; r <= source.table.record_count(); ++r)
    if (keep(r, source.table.record(r))) out += line_of_values(source.table, form, source.table.record(r));
  return out;
}

std::string lines_in_parallel(const SourceTable& source, const ConversionLine& line, const KeepRecord& keep,
                              ParallelRows parallel, RowsWritten& written) {
  testing::TempDir dir;
  reports::ReportFile file(reports::FailureSite{});
  EXPECT_TRUE(file.create(dir / "OUT.TXT").ok());
  written = write_lines_in_parallel(source, line, shared(keep), file, parallel);
  file.close();
  return dir.read("OUT.TXT");
}

// Reads only the table and changes nothing, so the threads can share it.
bool in_library(const SourceTable& source, std::string_view record) {
  return source.table.field_value(record, source.table.field_index("DISKNUM")).as_double() != 0;
}

TEST(ParallelRows, ColumnarAndDelimitedLinesAreTheTextFormsOfTheValuesInRecordOrder) {
  struct Table {
    unsigned seed;
    int records;
    bool memos;
    std::size_t cut;  // bytes cut off the table file
  };
  // The sizes cover an empty table, a single record and tables of many chunks. The cuts of 40 and
  // 25 bytes are shorter than one record of 44 and 34 bytes, so they damage the end of the table
  // and leave the records before it whole.
  constexpr Table kTables[] = {{1, 300, true, 0}, {2, 257, false, 0}, {3, 0, true, 0},
                               {4, 1, false, 0},  {5, 120, true, 40}, {6, 64, false, 25}};
  // Zero threads is the calling thread's own path. A chunk of 1 gives each record its own chunk,
  // and 16 threads with chunks of 64 leave threads idle: 300 records make only five chunks, the
  // last of 44.
  constexpr ParallelRows kParallel[] = {{0, 2048}, {0, 5}, {1, 5}, {3, 7}, {8, 3}, {4, 1}, {16, 64}};
  for (const Table& t : kTables) {
    RandomTable table(t.seed, t.records, t.memos, t.cut);
    const SourceTable& source = table.source;
    // Makes sure the cut took effect: the header still states the old count, while the table gives
    // only the records it can reach.
    if (t.cut > 0) {
      ASSERT_LT(source.table.record_count(), source.table.header().record_count);
    }
    const KeepRecord library = [&source](std::uint32_t, std::string_view record) { return in_library(source, record); };
    for (const ConversionForm form : {ConversionForm::kColumnar, ConversionForm::kDelimited}) {
      const ConversionLine line(source.table, form);
      for (const KeepRecord* keep : {&kAll, &library}) {
        const std::string expected = lines_one_by_one(source, form, *keep);
        for (const ParallelRows& p : kParallel) {
          SCOPED_TRACE(::testing::Message() << "seed " << t.seed << " form " << static_cast<int>(form)
                                            << " library " << (keep == &library) << " threads " << p.threads
                                            << " chunk " << p.chunk_records);
          RowsWritten written;
          EXPECT_EQ(lines_in_parallel(source, line, *keep, p, written), expected);
          // Each line ends in one line feed and no value in these tables holds one, so counting
          // them gives the number of rows.
          EXPECT_EQ(written.rows,
                    static_cast<std::uint64_t>(std::count(expected.begin(), expected.end(), '\n')));
          EXPECT_TRUE(written.complete);
        }
      }
    }
  }
}

// A conversion on several threads into a file whose writes fail: the
// file that was there before is kept, and nothing is left beside it.
struct FailingConversion {
  RandomTable table{7, 2000, true};
  testing::TempDir out;
  testing::RecordingReporter reporter;
  platform::FileFaults faults;

  FailingConversion() { out.write("DATABASE.COL", "old\r\n\x1A"); }
  // Converts; false when the conversion ended the program.
  bool run(ParallelRows parallel) {
    // The file is local to this method, so it is destroyed on both ways out, before the caller
    // looks at the directory. The faults are a member and outlive it.
    reports::ReportFile file(reports::FailureSite{&reporter, "CONVERT", 2});
    EXPECT_TRUE(file.create(out / "DATABASE.COL", &faults).ok());
    const ConversionLine line(table.source.table, ConversionForm::kColumnar);
    try {
      write_lines_in_parallel(table.source, line, shared(kAll), file, parallel);
      file.close();
      return true;
    } catch (const ProgramExit&) {
      return false;
    }
  }
  bool old_kept() const { return out.read("DATABASE.COL") == "old\r\n\x1A"; }
  std::size_t files() const {
    // Counts the directory's entries; 1 means that only the old file is there.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(out.path()), {}));
  }
};

TEST(ParallelRows, AFailedWriteKeepsTheOldFile) {
  struct Case {
    int error;
    bool go_on;  // the answer to the disk-full question
    bool ends;   // the conversion ends the program
  };
  // A full disk can be answered by going on, which ends normally but incomplete, or by stopping,
  // which ends the program. An I/O error ends it as fatal.
  constexpr Case kCases[] = {{ENOSPC, true, false}, {ENOSPC, false, true}, {EIO, false, true}};
  for (const Case& c : kCases)
    for (const unsigned threads : {4u, 0u}) {
      SCOPED_TRACE(::testing::Message()
                   << "error " << c.error << " go on " << c.go_on << " threads " << threads);
      FailingConversion conversion;
      conversion.faults.fail_writes(c.error, "DATABASE.COL", 3);
      // The same answer is given many times, so the case does not rest on the question being asked
      // just once.
      for (int i = 0; i < 200; ++i) conversion.reporter.answer(c.go_on);
      EXPECT_EQ(conversion.run(ParallelRows{threads, 16}), !c.ends);
      EXPECT_TRUE(conversion.old_kept());
      EXPECT_EQ(conversion.files(), 1u) << "no temporary file left";
      // Stops the test here when nothing was reported, as taking the last element of an empty list
      // is undefined.
      ASSERT_FALSE(conversion.reporter.reports().empty());
      const auto last = conversion.reporter.reports().back().kind;
      using Kind = testing::RecordingReporter::Kind;
      EXPECT_EQ(last, c.error == EIO ? Kind::kFatal : c.go_on ? Kind::kIncomplete : Kind::kDiskFull);
    }
}

}  // namespace
}  // namespace tarsel::convert
