#pragma once
// The conversions on several threads (services/tables/ordered_pass.h): the
// records are formatted in chunks of consecutive records, each thread with
// its own row maker, straight from the table's and memo file's maps; the
// rows are written in record order by the calling thread. Each thread lets
// go of the pages behind it, and the rows made but not yet written are
// bounded in bytes, so memory stays flat in the table's size and in its
// memos' length. One thread gives the same bytes as many.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "services/report_output/conversion_line.h"
#include "services/tables/pages_behind.h"
#include "services/report_output/report_file.h"
#include "tools/convert/record_cells.h"
#include "tools/convert/row_notes.h"
#include "tools/convert/text_rows.h"
#include "tools/convert/value_notes.h"

namespace tarsel::convert {

struct ParallelRows {
  unsigned threads = 1;  // 0: the calling thread makes the rows itself, as when no thread can start
  std::uint32_t chunk_records = 2048;
};

// A thread on each core this process may use.
ParallelRows machine_parallel_rows();

struct RowsWritten {
  std::uint64_t rows = 0;
  bool complete = true;            // false when a thread could not start
  RowNotes notes;                  // summed over the threads' makers
  ValueNotes values;               // what was wrong in the values written
};

// Whether record `recno` is written (the deleted mark, --library, --where).
// Each thread makes its own, as a test may keep state while it runs.
using KeepRecord = std::function<bool(std::uint32_t recno, std::string_view record)>;
using MakeKeepRecord = std::function<KeepRecord()>;

// What makes the rows of one thread; each thread has its own.
class RowMaker {
 public:
  virtual ~RowMaker() = default;
  // Appends the row of kept record `recno` to `out`, noting what was wrong
  // in its values.
  virtual void append_row(std::uint32_t recno, std::string_view record, std::string& out) = 0;
  // The memo pages read for the rows, for letting them go (null when the
  // rows read no memo).
  virtual tables::MemoPages* memo_pages() { return nullptr; }
  // What the rows this maker made held (row_notes.h).
  const RowNotes& notes() const { return notes_; }
  const ValueNotes& values() const { return values_; }

 protected:
  RowNotes notes_;
  ValueNotes values_;
};

// One thread's row maker, or null when it cannot be made (the conversion
// then ends incomplete). Called on that thread.
using MakeRowMaker = std::function<std::unique_ptr<RowMaker>()>;

// Writes the rows of every kept record of `table` to `file`, made by the
// row makers of `parallel.threads` threads; `release_memo_map` lets go of
// every page of a memo file the table's maps do not hold.
RowsWritten write_chunks_in_order(const tables::Table& table, const MakeKeepRecord& keep,
                                  const MakeRowMaker& make_rows, reports::ReportFile& file,
                                  ParallelRows parallel, const std::function<void()>& release_memo_map = {});

// The CSV or JSON Lines rows of every kept record of `source` through
// `rows`. `encoding` names the code page for each thread's decoder.
RowsWritten write_rows_in_parallel(const SourceTable& source, const std::string& encoding, const CellOptions& cells,
                                   const TextRows& rows, const MakeKeepRecord& keep, reports::ReportFile& file,
                                   ParallelRows parallel);

// The columnar or delimited lines of every kept record of `source` through
// `line` (the end-of-file byte is the caller's); the values are checked as
// the text forms check them, for the notes.
RowsWritten write_lines_in_parallel(const SourceTable& source, const reports::ConversionLine& line,
                                    const MakeKeepRecord& keep, reports::ReportFile& file, ParallelRows parallel);

}  // namespace tarsel::convert
