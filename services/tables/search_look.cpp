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
      stretch_(std::max<std::uint32_t>(1, stretch)) {
  span_from_ = table.header().record_length;
  for (const SoleSearch::Part& part : search.parts) {
    const bool memo = part.slot >= 0 && table.fields()[static_cast<std::size_t>(part.slot)].type == 'M';
    memo_part_.push_back(memo);
    if (part.slot < 0) {
      fixed_pair_ = fixed_pair_ || rare_.pair_in(part.text);
    } else if (!memo) {
      const DbfField& f = table.fields()[static_cast<std::size_t>(part.slot)];
      span_from_ = std::min<std::size_t>(span_from_, static_cast<std::size_t>(f.offset));
      span_to_ = std::max<std::size_t>(span_to_, static_cast<std::size_t>(f.offset + f.length));
    }
  }
  span_from_ = std::min(span_from_, span_to_);
  views_.resize(search.parts.size());
  memo_texts_.resize(search.parts.size());
  memo_copies_.resize(search.parts.size());
}

std::optional<std::string_view> SearchLook::record(std::uint32_t recno, std::uint32_t last) {
  const std::size_t length = table_.header().record_length;
  if (recno < stretch_first_ || recno - stretch_first_ >= stretch_count_) {
    stretch_first_ = recno;
    stretch_count_ = std::min(stretch_, last - recno + 1);
    records_.resize(std::size_t{stretch_count_} * length);
    if (!table_.read_records(recno, records_).ok()) {
      stretch_count_ = 0;
      return std::nullopt;
    }
  }
  return std::string_view(records_).substr(std::size_t{recno - stretch_first_} * length, length);
}

// A memo that ends at its first end byte: one scan finds the end and the
// pair, over as many bytes as the window holds, more when the memo runs
// on past them.
std::optional<SearchLook::MemoText> SearchLook::ended_memo(std::uint64_t start) {
  for (std::size_t want = 1;;) {
    const std::optional<std::string_view> bytes = memos_.from(start, want);
    if (!bytes) return std::nullopt;
    const std::string_view scanned = bytes->substr(0, kMemoCap + 1);
    const RareBytes::TextEnd found = rare_.scan_to_end(scanned, kMemoEnd);
    if (found.may_hold) return any_memo(start);
    if (found.end != std::string_view::npos) return placed(scanned.substr(0, found.end), false);
    if (scanned.size() > kMemoCap || start + bytes->size() == memos_.file_size()) return any_memo(start);
    want = bytes->size() * 2;
  }
}

// Any memo, as memo_in() reads it from the bytes at its start.
std::optional<SearchLook::MemoText> SearchLook::any_memo(std::uint64_t start) {
  for (std::size_t want = 1;;) {
    const std::optional<std::string_view> bytes = memos_.from(start, want);
    if (!bytes) return std::nullopt;
    const std::string_view rest = bytes->substr(0, kMemoWindow);
    const std::optional<MemoRead> memo =
        memo_in(rest, table_.memo_form(), start + rest.size() == memos_.file_size());
    if (memo) return placed(memo->text, rare_.pair_in(memo->text));
    want = rest.size() * 2;
  }
}

std::optional<SearchLook::MemoText> SearchLook::memo_text(std::string_view raw_field) {
  const std::optional<std::uint64_t> start = table_.memo_start(raw_field);
  if (!start) return MemoText{};
  return table_.memo_form() == MemoForm::kDbase3 ? ended_memo(*start) : any_memo(*start);
}

bool SearchLook::memo_views() {
  for (std::size_t i = 0; i < search_.parts.size(); ++i) {
    if (!memo_part_[i]) continue;
    const MemoText& m = memo_texts_[i];
    if (m.size == 0) {
      views_[i] = {};
      continue;
    }
    if (const std::optional<std::string_view> held = memos_.held(m.at, m.size)) {
      views_[i] = *held;
      continue;
    }
    memo_copies_[i].resize(m.size);
    if (!table_.read_memo_bytes(m.at, memo_copies_[i]).ok()) return false;
    views_[i] = memo_copies_[i];
  }
  return true;
}

bool SearchLook::rules_out(std::uint32_t recno, std::uint32_t last) {
  if (never_) return true;
  const std::optional<std::string_view> bytes = record(recno, last);
  if (!bytes) return false;
  bool may_hold =
      fixed_pair_ || (span_to_ > span_from_ && rare_.pair_in(bytes->substr(span_from_, span_to_ - span_from_)));
  for (std::size_t i = 0; i < search_.parts.size(); ++i) {
    const SoleSearch::Part& part = search_.parts[i];
    if (part.slot < 0) {
      views_[i] = part.text;
    } else if (!memo_part_[i]) {
      views_[i] = table_.raw_field(*bytes, part.slot);
    } else {
      const std::optional<MemoText> memo = memo_text(table_.raw_field(*bytes, part.slot));
      if (!memo) return false;
      memo_texts_[i] = *memo;
      may_hold = may_hold || memo->may_hold;
    }
  }
  if (!memo_views()) return false;
  if (!may_hold && !rare_.pair_across(views_)) return true;
  return !occurs_in_join(search_.needle, views_, search_.upper_case);
}

}  // namespace tarsel::tables
