/*
 * Writes a table's records as text on several threads while keeping them in table order. The
 * records are cut into chunks of consecutive numbers; a row maker with its own decoder turns each
 * chunk into text, and the ordered pass hands the finished chunks to one file. The two entry
 * points at the end differ only in the row maker they supply, for decoded rows or for ASCII lines.
 * Counts are kept by each maker without locking and joined under a mutex when the maker is
 * destroyed, so the totals are read only after the pass.
 */
#include "tools/convert/parallel_rows.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "services/tables/ordered_pass.h"

namespace tarsel::convert {
namespace {

// The notes of every thread's maker, added up as each maker ends.
struct SharedNotes {
  std::mutex mutex;
  RowNotes notes;
  ValueNotes values;
  // Called from the makers' destructors, which may run on different threads at once; hence the
  // lock.
  void add(const RowMaker& maker) {
    std::lock_guard lock(mutex);
    notes += maker.notes();
    values.join(maker.values());
  }
};

// One thread's rows: a chunk of consecutive records at a time.
class ChunkRowsMaker : public tables::ChunkMaker {
 public:
  ChunkRowsMaker(const tables::Table& table, KeepRecord keep, std::unique_ptr<RowMaker> rows,
                 std::uint32_t chunk_records, SharedNotes& notes, tables::ResidentCap& cap)
      : table_(table),
        keep_(std::move(keep)),
        rows_(std::move(rows)),
        chunk_records_(chunk_records),
        notes_(notes),
        behind_(table, rows_->memo_pages(), &cap) {}
  // rows_ is still alive in the destructor's body, so its counts can be read here for the last
  // time.
  ~ChunkRowsMaker() override { notes_.add(*rows_); }

  bool make(std::size_t c, tables::PassSink& out) override {
    // Chunks count from 0 and records from 1. With 1000 records to a chunk and 2500 in the table,
    // chunk 2 runs from 2001 to 2500, the end being cut to the record count. The sums are made in
    // 64 bits so that they cannot wrap near the largest record number.
    const auto first = static_cast<std::uint32_t>(std::uint64_t{c} * chunk_records_ + 1);
    const auto last = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(table_.record_count(), std::uint64_t{first} + chunk_records_ - 1));
    behind_.start(first);
    for (std::uint32_t r = first; r <= last; ++r) {
      const std::string_view record = table_.record_in_map(r);
      if (keep_(r, record)) {
        rows_->append_row(r, record, out.text());
        out.end_line();
      }
      // Outside the test above, so records that are not kept also count as read.
      behind_.read(r);
    }
    behind_.release_through(last);  // the rows are copies: the pages they came from may go
    return true;
  }

 private:
  const tables::Table& table_;
  const KeepRecord keep_;
  // Must stay declared before behind_, whose initialiser asks rows_ for its memo pages; members
  // are built in the order of declaration.
  std::unique_ptr<RowMaker> rows_;
  const std::uint32_t chunk_records_;
  SharedNotes& notes_;
  tables::PagesBehind behind_;
};

// The CSV or JSON Lines row of a record, decoded by the thread's own decoder.
class TextRowMaker : public RowMaker {
 public:
  TextRowMaker(const SourceTable& source, std::unique_ptr<platform::Utf8Decoder> decoder, CellOptions options,
               const TextRows& rows)
      : decoder_(std::move(decoder)), cells_(source, *decoder_, options), rows_(rows) {}
  void append_row(std::uint32_t recno, std::string_view record, std::string& out) override {
    // Fills the cells that the two following calls read. The deleted mark is taken from the raw
    // record.
    cells_.decode(record);
    rows_.append_row(cells_, tables::Table::deleted(record), out, notes_);
    values_.note(recno, cells_);
  }
  tables::MemoPages* memo_pages() override { return &cells_; }

 private:
  // Declared before cells_, which is built on the decoder it points to.
  std::unique_ptr<platform::Utf8Decoder> decoder_;
  RecordCells cells_;
  const TextRows& rows_;
};

// The ASCII forms leave memos out, so checking their values must not read any.
CellOptions values_only() {
  CellOptions o;
  o.memos = false;
  return o;
}

// The columnar or delimited line of a record (the line is shared: it only
// reads), and the check of its values.
class AsciiLineMaker : public RowMaker {
 public:
  AsciiLineMaker(const SourceTable& source, std::unique_ptr<platform::Utf8Decoder> decoder,
                 const reports::ConversionLine& line)
      : decoder_(std::move(decoder)), cells_(source, *decoder_, values_only()), line_(line) {}
  void append_row(std::uint32_t recno, std::string_view record, std::string& out) override {
    // append() writes the line from the raw record and returns how many fields it blanked. The
    // cells play no part in the text; they only check the values for the damage summary.
    notes_.fields_blanked += static_cast<std::uint64_t>(line_.append(record, out));
    cells_.check_values(record);
    values_.note(recno, cells_);
  }

 private:
  std::unique_ptr<platform::Utf8Decoder> decoder_;
  RecordCells cells_;
  const reports::ConversionLine& line_;
};

}  // namespace

ParallelRows machine_parallel_rows() {
  ParallelRows p;
  p.threads = tables::pass_threads();
  return p;
}

RowsWritten write_chunks_in_order(const tables::Table& table, const MakeKeepRecord& keep,
                                  const MakeRowMaker& make_rows, reports::ReportFile& file,
                                  ParallelRows parallel, const std::function<void()>& release_memo_map) {
  // At least one record to a chunk, or the division below would be by zero. The division rounds
  // up: 2500 records in chunks of 1000 make 3 chunks, and an empty table makes none.
  const std::uint32_t per_chunk = std::max<std::uint32_t>(1, parallel.chunk_records);
  tables::PassPlan plan;
  plan.chunks = static_cast<std::size_t>((std::uint64_t{table.record_count()} + per_chunk - 1) / per_chunk);
  plan.threads = parallel.threads;
  SharedNotes notes;
  RowsWritten written;
  // The makers hold references to `cap` and `notes`, so both must outlive the pass. The memo map
  // is released only if the caller gave a way to do it.
  tables::ResidentCap cap([&] {  // all of them at the end too
    table.release_maps();
    if (release_memo_map) release_memo_map();
  });
  const tables::MakeChunkMaker make = [&](unsigned) -> std::unique_ptr<tables::ChunkMaker> {
    std::unique_ptr<RowMaker> rows = make_rows();
    if (!rows) return nullptr;
    return std::make_unique<ChunkRowsMaker>(table, keep(), std::move(rows), per_chunk, notes, cap);
  };
  const tables::WriteLines write = [&](std::string_view, std::string_view text, std::uint64_t rows) {
    file.write_block(text);
    written.rows += rows;
  };
  // The notes are copied after this call and not before: they are complete only once the pass has
  // destroyed its makers.
  written.complete = tables::run_ordered_pass(plan, make, write).complete;
  written.notes = notes.notes;
  written.values = notes.values;
  return written;
}

// Takes the encoding by name because every maker opens a decoder of its own; none is shared
// between threads.
RowsWritten write_rows_in_parallel(const SourceTable& source, const std::string& encoding, const CellOptions& cells,
                                   const TextRows& rows, const MakeKeepRecord& keep, reports::ReportFile& file,
                                   ParallelRows parallel) {
  const MakeRowMaker make = [&]() -> std::unique_ptr<RowMaker> {
    std::unique_ptr<platform::Utf8Decoder> decoder;
    if (!platform::Utf8Decoder::open(encoding, decoder).ok()) return nullptr;
    return std::make_unique<TextRowMaker>(source, std::move(decoder), cells, rows);
  };
  return write_chunks_in_order(source.table, keep, make, file, parallel, [&source] { source.memo.release_all(); });
}

RowsWritten write_lines_in_parallel(const SourceTable& source, const reports::ConversionLine& line,
                                    const MakeKeepRecord& keep, reports::ReportFile& file,
                                    ParallelRows parallel) {
  const MakeRowMaker make = [&]() -> std::unique_ptr<RowMaker> {
    std::unique_ptr<platform::Utf8Decoder> decoder;
    // RecordCells needs a decoder, though the lines are not made with it. ISO-8859-1 has a
    // character for every byte, so the table's own code page does not matter here.
    if (!platform::Utf8Decoder::open("ISO-8859-1", decoder).ok()) return nullptr;
    return std::make_unique<AsciiLineMaker>(source, std::move(decoder), line);
  };
  // No memo release is passed, as this form reads no memos.
  return write_chunks_in_order(source.table, keep, make, file, parallel);
}

}  // namespace tarsel::convert
