#pragma once
// A look at records in record order for a filter that is one search of
// their fields (sole_search.h), in place of its test: the records and
// their memos are read from the files in large pieces into buffers (no
// map, no page to let go of), each memo is scanned for its end and for
// the search text's rarest pair at once, and the exact search runs only
// where the pair turns up. A record it rules out is one the filter's test
// rejects; any other (a match, or a record whose bytes could not be read)
// is left to the test.
//
// Cost: one read of the table for each stretch of records and about one
// of the memo file for each window of memos (memo_window.h); in memory a
// stretch of records and the windows' four buffers (up to 256 KB each,
// more once a longer memo has been read), whatever the size of the files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/expr/rare_bytes.h"
#include "services/expr/sole_search.h"
#include "services/tables/memo_window.h"
#include "services/tables/table.h"

namespace tarsel::tables {

class SearchLook {
 public:
  // `stretch` records are read at once.
  SearchLook(const Table& table, const SoleSearch& search, ScanKind kind = ScanKind::kBest,
             MemoWindow::Sizes windows = {}, std::uint32_t stretch = kStretchRecords);

  // True when the filter's test surely rejects record `recno`. Records are
  // asked for in rising order; `last` bounds the records read ahead.
  bool rules_out(std::uint32_t recno, std::uint32_t last);

  static constexpr std::uint32_t kStretchRecords = 256;

 private:
  // A searched field's bytes in the record, and where its view goes.
  struct FieldPart {
    std::size_t part, offset, length;
  };
  // Where a searched memo's text stands in the memo file, and whether the
  // pair may occur in it.
  struct MemoText {
    std::uint64_t at = 0;
    std::size_t size = 0;
    bool may_hold = false;
  };
  MemoText placed(std::string_view text, bool may_hold) const {
    return {memos_.offset_of(text), text.size(), may_hold};
  }
  // Reads the records from `recno` on and where their memos start; false
  // when the read fails.
  bool read_stretch(std::uint32_t recno, std::uint32_t last);
  // Nothing when the memo's bytes could not be read.
  std::optional<MemoText> memo_text(std::optional<std::uint64_t> start);
  std::optional<MemoText> ended_memo(std::uint64_t start);
  std::optional<MemoText> any_memo(std::uint64_t start);
  // The views of the join's memo texts, from the window or, when it moved
  // between them, read again; false when a read fails.
  bool memo_views();

  const Table& table_;
  const SoleSearch& search_;
  const RareBytes rare_;
  const bool never_;  // the text occurs in no join
  std::vector<FieldPart> fields_, memo_fields_;
  std::size_t span_from_ = 0, span_to_ = 0;  // the record's bytes that hold every searched field
  bool fixed_pair_ = false;                  // the pair in one of the fixed texts
  MemoWindow memos_;
  const std::uint32_t stretch_;
  std::string records_;
  std::uint32_t stretch_first_ = 0, stretch_count_ = 0;
  std::vector<std::optional<std::uint64_t>> memo_starts_;  // per record of the stretch and memo field
  std::vector<std::uint64_t> planned_;                     // the stretch's memo starts, for the windows
  std::vector<std::string_view> views_;     // per part
  std::vector<MemoText> memo_texts_;        // per memo field
  std::vector<std::string> memo_copies_;    // per memo field, when the window moved
};

}  // namespace tarsel::tables
