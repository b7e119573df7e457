/*
 * Decides whether one record can be skipped in a search for a needle in the join of fixed texts,
 * plain fields and memo texts. Records are read a stretch at a time, and the memo starts found in
 * them are planned with the memo windows before a memo is read. For each record a cheap scan looks
 * for the needle's rare pair of bytes, and the full comparison runs only where that pair turns up.
 * A failed read never rules a record out.
 */
#include "services/tables/search_look.h"

#include <algorithm>

#include "services/expr/expr_search.h"
#include "services/tables/memo_format.h"

namespace tarsel::tables {
namespace {

constexpr char kMemoEnd = 0x1A;

}  // namespace

SearchLook::SearchLook(const Table& table, const SoleSearch& search, ScanKind kind, MemoWindow::Sizes windows,
                       std::uint32_t stretch)
    : table_(table),
      search_(search),
      rare_(search.needle, search.upper_case, kind),
      never_(!can_occur(search.needle, search.upper_case)),
      memos_(table, windows),
      stretch_(std::max<std::uint32_t>(1, stretch)),
      views_(search.parts.size()) {
  span_from_ = table.header().record_length;
  for (std::size_t i = 0; i < search.parts.size(); ++i) {
    const SoleSearch::Part& part = search.parts[i];
    if (part.slot < 0) {
      views_[i] = part.text;
      // A fixed text is the same for every record, so its view and its pair test are settled once
      // here.
      fixed_pair_ = fixed_pair_ || rare_.pair_in(part.text);
      continue;
    }
    const DbfField& f = table.fields()[static_cast<std::size_t>(part.slot)];
    const FieldPart field{i, static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length)};
    if (f.type == 'M') {
      memo_fields_.push_back(field);
      continue;
    }
    fields_.push_back(field);
    span_from_ = std::min(span_from_, field.offset);
    span_to_ = std::max(span_to_, field.offset + field.length);
  }
  // Only plain fields raise span_to_; without one, this keeps the span empty instead of reversed.
  span_from_ = std::min(span_from_, span_to_);
  memo_texts_.resize(memo_fields_.size());
  memo_copies_.resize(memo_fields_.size());
}

bool SearchLook::read_stretch(std::uint32_t recno, std::uint32_t last) {
  const std::size_t length = table_.header().record_length;
  stretch_first_ = recno;
  // Needs recno <= last, as the subtraction is unsigned. With a stretch of 64, recno 390 and last
  // 400, 11 records are read.
  stretch_count_ = std::min(stretch_, last - recno + 1);
  records_.resize(std::size_t{stretch_count_} * length);
  if (!table_.read_records(recno, records_).ok()) {
    // Leaves no record counted as held, so the next call reads again instead of using these bytes.
    stretch_count_ = 0;
    return false;
  }
  memo_starts_.clear();
  planned_.clear();
  for (std::size_t at = 0; at < records_.size(); at += length) {
    for (const FieldPart& m : memo_fields_) {
      const std::optional<std::uint64_t> start =
          table_.memo_start(std::string_view(records_.data() + at + m.offset, m.length));
      // Fields without a memo get an entry too, since rules_out() finds entries by position: with
      // two memo fields, the third record's second is at 2 * 2 + 1 = 5.
      memo_starts_.push_back(start);
      if (start) planned_.push_back(*start);
    }
  }
  memos_.plan(planned_);
  return true;
}

// A memo that ends at its first end byte: one scan finds the end and the
// pair, over as many bytes as the window holds, more when the memo runs
// on past them.
std::optional<SearchLook::MemoText> SearchLook::ended_memo(std::uint64_t start) {
  for (std::size_t want = 1;;) {
    const std::optional<std::string_view> bytes = memos_.from(start, want);
    if (!bytes) return std::nullopt;
    // One byte past the cap, so that a text of exactly kMemoCap bytes still shows its end byte.
    const std::string_view scanned = bytes->substr(0, kMemoCap + 1);
    const RareBytes::TextEnd found = rare_.scan_to_end(scanned, kMemoEnd);
    if (found.may_hold) return any_memo(start);
    if (found.end != std::string_view::npos) return placed(scanned.substr(0, found.end), false);
    if (scanned.size() > kMemoCap || start + bytes->size() == memos_.file_size()) return any_memo(start);
    want = bytes->size() * 2;
  }
}

// Any memo, as the table reads it from the bytes at its start.
std::optional<SearchLook::MemoText> SearchLook::any_memo(std::uint64_t start) {
  for (std::size_t want = 1;;) {
    const std::optional<std::string_view> bytes = memos_.from(start, want);
    if (!bytes) return std::nullopt;
    const std::optional<std::string_view> text =
        table_.memo_text_in(*bytes, start + bytes->size() == memos_.file_size());
    if (text) return placed(*text, rare_.pair_in(*text));
    want = std::min(bytes->size(), kMemoWindow) * 2;
  }
}

std::optional<SearchLook::MemoText> SearchLook::memo_text(std::optional<std::uint64_t> start) {
  if (!start) return MemoText{};
  return table_.memo_form() == MemoForm::kDbase3 ? ended_memo(*start) : any_memo(*start);
}

// Runs after every memo of the record is located: reading a later memo may push an earlier one out
// of the windows, which then is read again into a copy.
bool SearchLook::memo_views() {
  for (std::size_t m = 0; m < memo_fields_.size(); ++m) {
    const MemoText& text = memo_texts_[m];
    std::string_view& view = views_[memo_fields_[m].part];
    if (text.size == 0) {
      view = {};
    } else if (const std::optional<std::string_view> held = memos_.held(text.at, text.size)) {
      view = *held;
    } else {
      memo_copies_[m].resize(text.size);
      if (!table_.read_memo_bytes(text.at, memo_copies_[m]).ok()) return false;
      view = memo_copies_[m];
    }
  }
  return true;
}

bool SearchLook::rules_out(std::uint32_t recno, std::uint32_t last) {
  if (never_) return true;
  if (recno < stretch_first_ || recno - stretch_first_ >= stretch_count_)
    if (!read_stretch(recno, last)) return false;
  const std::size_t in_stretch = recno - stretch_first_;
  const char* record = records_.data() + in_stretch * table_.header().record_length;
  // The span also takes in bytes between the fields searched; a pair found there costs only a full
  // comparison.
  bool may_hold = fixed_pair_ || (span_to_ > span_from_ &&
                                  rare_.pair_in(std::string_view(record + span_from_, span_to_ - span_from_)));
  for (const FieldPart& f : fields_) views_[f.part] = std::string_view(record + f.offset, f.length);
  for (std::size_t m = 0; m < memo_fields_.size(); ++m) {
    const std::optional<MemoText> text = memo_text(memo_starts_[in_stretch * memo_fields_.size() + m]);
    if (!text) return false;
    memo_texts_[m] = *text;
    may_hold = may_hold || text->may_hold;
  }
  if (!memo_views()) return false;
  // The needle may straddle parts, as "ab" does in "xa" and "by", so the joints are tested too.
  if (!may_hold && !rare_.pair_across(views_)) return true;
  return !occurs_in_join(search_.needle, views_, search_.upper_case);
}

}  // namespace tarsel::tables
