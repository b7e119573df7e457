#pragma once
// The CSV and JSON Lines conversions on several threads: the records are
// decoded and formatted in chunks, each thread with its own decoder and
// values, straight from the table's and memo file's maps; the chunks are
// written in record order by the calling thread. Each thread lets go of the
// pages under a chunk once it has formatted it, and at most a few chunks
// per thread wait to be written, so memory stays flat in the table's size.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "reports/report_file.h"
#include "tools/convert/record_cells.h"
#include "tools/convert/text_rows.h"

namespace tarsel::convert {

struct ParallelRows {
  unsigned threads = 1;
  std::uint32_t chunk_records = 2048;
};

// Threads on this machine's cores (at most 8).
ParallelRows machine_parallel_rows();

struct RowsWritten {
  std::uint64_t rows = 0;
  std::uint64_t memos_unread = 0;  // records whose memos could not be read in full
  bool complete = true;            // false when a thread could not start
};

// Whether a record is written (the deleted mark and --library).
using KeepRecord = std::function<bool(std::string_view record)>;

// Writes the rows of every kept record of `source` to `file` through
// `rows`. `encoding` names the code page for each thread's decoder.
RowsWritten write_rows_in_parallel(const SourceTable& source, const std::string& encoding, CellOptions cells,
                                   const TextRows& rows, const KeepRecord& keep, reports::ReportFile& file,
                                   ParallelRows parallel);

}  // namespace tarsel::convert
