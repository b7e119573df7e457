#include "tools/convert/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "services/tables/ordered_pass.h"

namespace tarsel::convert {
namespace {

// The notes of every thread's maker, added up as each maker ends.
struct SharedNotes {
  std::mutex mutex;
  RowNotes notes;
  void add(const RowNotes& more) {
    std::lock_guard lock(mutex);
    notes += more;
  }
};

// One thread's rows: a chunk of consecutive records at a time.
class ChunkRowsMaker : public tables::ChunkMaker {
 public:
  ChunkRowsMaker(const tables::Table& table, const KeepRecord& keep, std::unique_ptr<RowMaker> rows,
                 std::uint32_t chunk_records, std::atomic<std::uint64_t>& memos_unread, SharedNotes& notes)
      : table_(table),
        keep_(keep),
        rows_(std::move(rows)),
        chunk_records_(chunk_records),
        memos_unread_(memos_unread),
        notes_(notes),
        behind_(table, rows_->memo_pages()) {}
  ~ChunkRowsMaker() override {
    memos_unread_ += unread_;
    notes_.add(rows_->notes());
  }

  bool make(std::size_t c, tables::PassSink& out) override {
    const auto first = static_cast<std::uint32_t>(std::uint64_t{c} * chunk_records_ + 1);
    const auto last = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(table_.record_count(), std::uint64_t{first} + chunk_records_ - 1));
    behind_.start(first);
    for (std::uint32_t r = first; r <= last; ++r) {
      const std::string_view record = table_.record_in_map(r);
      if (keep_(record)) {
        unread_ += rows_->append_row(record, out.text()) ? 1 : 0;
        out.end_line();
      }
      behind_.read(r);
    }
    behind_.release_through(last);  // the rows are copies: the pages they came from may go
    return true;
  }

 private:
  const tables::Table& table_;
  const KeepRecord& keep_;
  std::unique_ptr<RowMaker> rows_;
  const std::uint32_t chunk_records_;
  std::atomic<std::uint64_t>& memos_unread_;
  SharedNotes& notes_;
  std::uint64_t unread_ = 0;
  tables::PagesBehind behind_;
};

// The CSV or JSON Lines row of a record, decoded by the thread's own decoder.
class TextRowMaker : public RowMaker {
 public:
  TextRowMaker(const SourceTable& source, std::unique_ptr<platform::Utf8Decoder> decoder, CellOptions options,
               const TextRows& rows)
      : decoder_(std::move(decoder)), cells_(source, *decoder_, options), rows_(rows) {}
  bool append_row(std::string_view record, std::string& out) override {
    cells_.decode(record);
    rows_.append_row(cells_, tables::Table::deleted(record), out, notes_);
    return cells_.memo_unread();
  }
  tables::MemoPages* memo_pages() override { return &cells_; }

 private:
  std::unique_ptr<platform::Utf8Decoder> decoder_;
  RecordCells cells_;
  const TextRows& rows_;
};

// The columnar or delimited line of a record (the line is shared: it only reads).
class AsciiLineMaker : public RowMaker {
 public:
  explicit AsciiLineMaker(const reports::ConversionLine& line) : line_(line) {}
  bool append_row(std::string_view record, std::string& out) override {
    notes_.fields_blanked += static_cast<std::uint64_t>(line_.append(record, out));
    return false;
  }

 private:
  const reports::ConversionLine& line_;
};

}  // namespace

ParallelRows machine_parallel_rows() {
  ParallelRows p;
  p.threads = tables::pass_threads();
  return p;
}

RowsWritten write_chunks_in_order(const tables::Table& table, const KeepRecord& keep,
                                  const MakeRowMaker& make_rows, reports::ReportFile& file,
                                  ParallelRows parallel) {
  const std::uint32_t per_chunk = std::max<std::uint32_t>(1, parallel.chunk_records);
  tables::PassPlan plan;
  plan.chunks = static_cast<std::size_t>((std::uint64_t{table.record_count()} + per_chunk - 1) / per_chunk);
  plan.threads = parallel.threads;
  std::atomic<std::uint64_t> memos_unread{0};
  SharedNotes notes;
  RowsWritten written;
  const tables::MakeChunkMaker make = [&](unsigned) -> std::unique_ptr<tables::ChunkMaker> {
    std::unique_ptr<RowMaker> rows = make_rows();
    if (!rows) return nullptr;
    return std::make_unique<ChunkRowsMaker>(table, keep, std::move(rows), per_chunk, memos_unread, notes);
  };
  const tables::WriteLines write = [&](std::string_view, std::string_view text, std::uint64_t rows) {
    file.write_block(text);
    written.rows += rows;
  };
  written.complete = tables::run_ordered_pass(plan, make, write).complete;
  written.memos_unread = memos_unread.load();
  written.notes = notes.notes;
  return written;
}

RowsWritten write_rows_in_parallel(const SourceTable& source, const std::string& encoding, CellOptions cells,
                                   const TextRows& rows, const KeepRecord& keep, reports::ReportFile& file,
                                   ParallelRows parallel) {
  const MakeRowMaker make = [&]() -> std::unique_ptr<RowMaker> {
    std::unique_ptr<platform::Utf8Decoder> decoder;
    if (!platform::Utf8Decoder::open(encoding, decoder).ok()) return nullptr;
    return std::make_unique<TextRowMaker>(source, std::move(decoder), cells, rows);
  };
  return write_chunks_in_order(source.table, keep, make, file, parallel);
}

RowsWritten write_lines_in_parallel(const tables::Table& table, const reports::ConversionLine& line,
                                    const KeepRecord& keep, reports::ReportFile& file,
                                    ParallelRows parallel) {
  const MakeRowMaker make = [&]() -> std::unique_ptr<RowMaker> {
    return std::make_unique<AsciiLineMaker>(line);
  };
  return write_chunks_in_order(table, keep, make, file, parallel);
}

}  // namespace tarsel::convert
