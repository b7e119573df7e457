#include "services/tables/work_area.h"

#include <algorithm>

namespace tarsel::tables {

void WorkArea::attach(Table table, std::string alias) {
  table_ = std::move(table);
  alias_ = std::move(alias);
  in_use_ = true;
  index_.reset();
  set_filter(std::nullopt);
  blank_record_ = table_.blank_record();
  refresh();
  if (table_.record_count() > 0)
    stand_at(0);
  else
    go_end();
  bof_ = false;
  found_ = false;
}

void WorkArea::close() {
  table_.close();
  index_.reset();
  set_filter(std::nullopt);
  alias_.clear();
  in_use_ = false;
  blank_record_.clear();
  recno_ = 1;
  eof_ = true;
  bof_ = found_ = false;
  refresh();
}

void WorkArea::refresh() {
  memo_text_.assign(table_.fields().size(), {});
  memo_recno_.assign(table_.fields().size(), 0);
}

void WorkArea::set_filter(std::optional<Expression> filter) {
  filter_ = std::move(filter);
  filter_scan_.reset();
  if (filter_ && scan_ahead_.threads > 0) filter_scan_.emplace(filter_->text(), scan_ahead_);
}

void WorkArea::set_scan_ahead(ScanAhead ahead) {
  scan_ahead_ = ahead;
  set_filter(std::move(filter_));
}

void WorkArea::set_index(IndexFile index, std::filesystem::path from) {
  index_ = std::move(index);
  index_path_ = std::move(from);
  index_key_.reset();
  position_ = kUnknownPosition;  // a position of the order before means nothing in this one
}

void WorkArea::close_index() {
  index_.reset();
  index_path_.clear();
  index_key_.reset();
}

std::size_t WorkArea::order_size() const { return index_ ? index_->size() : table_.record_count(); }

std::uint32_t WorkArea::recno_at(std::size_t pos, std::size_t from) const {
  if (!index_) return static_cast<std::uint32_t>(pos + 1);
  // At or next to the position stood at (a step), through the map, whose
  // page the steps before have most likely mapped; far from it (a seek, a
  // jump to an end), read from the file, so that one look maps nothing.
  const bool near = from < index_->size() && pos + 1 >= from && pos <= from + 1;
  return near ? index_->recno(pos) : index_->recno_by_read(pos);
}

std::size_t WorkArea::current_position() const {
  if (eof_) return order_size();
  if (!index_) return recno_ - 1;
  // The position the last move stood at, unless the record was changed
  // under it; only then is the record looked for in the whole index.
  if (position_ < index_->size() && index_->recno(position_) == recno_) return position_;
  return index_->position_of(recno_);
}

void WorkArea::stand_at(std::size_t pos) {
  const std::size_t from = position_;
  position_ = pos;
  recno_ = recno_at(pos, from);
  eof_ = false;
  forget_memo_texts();
}

// The memo texts kept for the record stood on may come from buffers that
// later reads reuse: they are read again for each record.
void WorkArea::forget_memo_texts() { std::fill(memo_recno_.begin(), memo_recno_.end(), 0); }

void WorkArea::go_end() {
  forget_memo_texts();
  recno_ = table_.record_count() + 1;
  position_ = order_size();
  eof_ = true;
}

bool WorkArea::admits(Scope& scope) const {
  // A key of a record that is no longer in the (shortened) table is passed over.
  if (recno_ > table_.record_count()) return false;
  return !filter_ || filter_->test(scope);
}

std::size_t WorkArea::next_admitted(std::size_t pos, Scope& scope) {
  std::uint32_t rejected = 0;
  for (const std::size_t n = order_size(); pos < n; ++pos) {
    if (filter_scan_ && !index_ && rejected >= scan_ahead_.tested_first) {
      // Record order: position p holds record p + 1.
      const std::uint32_t recno = filter_scan_->first_candidate(
          table_, scope.memory(), scope.exact(), static_cast<std::uint32_t>(pos + 1), static_cast<std::uint32_t>(n));
      pos = recno - 1;
      rejected = 0;
      if (pos >= n) break;
    }
    stand_at(pos);
    if (admits(scope)) return pos;
    ++rejected;
  }
  go_end();
  return order_size();
}

std::optional<std::size_t> WorkArea::previous_admitted(std::size_t pos, Scope& scope) {
  while (pos > 0) {
    stand_at(--pos);
    if (admits(scope)) return pos;
  }
  return std::nullopt;
}

void WorkArea::go_top(Scope& scope) {
  found_ = false;
  const bool none = next_admitted(0, scope) == order_size();
  bof_ = none;
}

void WorkArea::go_from(std::size_t pos, Scope& scope) {
  found_ = false;
  bof_ = false;
  next_admitted(pos, scope);
}

void WorkArea::go_bottom(Scope& scope) {
  found_ = false;
  bof_ = false;
  if (!previous_admitted(order_size(), scope)) {
    go_end();
    bof_ = true;
  }
}

void WorkArea::go_to(std::uint32_t recno) {
  bof_ = false;
  if (recno < 1 || recno > table_.record_count()) {
    go_end();
    return;
  }
  recno_ = recno;
  eof_ = false;
  forget_memo_texts();
  // In index order the position is looked for only when a move needs it.
  position_ = index_ ? kUnknownPosition : recno - 1;
}

void WorkArea::skip(long n, Scope& scope) {
  if (n == 0) return;
  if (n > 0) {
    bof_ = false;
    if (eof_) return;
    std::size_t pos = current_position();
    for (long i = 0; i < n && pos < order_size(); ++i) pos = next_admitted(pos + 1, scope);
    if (pos >= order_size()) go_end();
    return;
  }
  std::size_t pos = current_position();
  for (long i = 0; i < -n; ++i) {
    const auto before = previous_admitted(pos, scope);
    if (!before) {
      // Backward past the first admitted record: stand on it and say so.
      go_top(scope);
      bof_ = true;
      return;
    }
    pos = *before;
  }
  bof_ = false;
}

bool WorkArea::seek(const Value& key, bool soft, Scope& scope) {
  bof_ = false;
  found_ = false;
  if (!index_) {
    go_end();
    return false;
  }
  const std::string sought = seek_key(key, index_->key_type(), index_->key_width());
  // A text longer than the key begins no key; the keys that equal its first
  // bytes are less than it, so a soft seek passes over them.
  const bool longer = sought.size() > index_->key_width();
  const std::size_t from = longer ? index_->upper_bound(sought) : index_->lower_bound(sought);
  const std::size_t pos = next_admitted(from, scope);
  if (pos < order_size()) check_key_at(pos, scope);
  found_ = !longer && pos < order_size() && index_->key_starts_with(pos, sought);
  if (!found_ && !soft) go_end();
  return found_;
}

void WorkArea::check_key_at(std::size_t pos, Scope& scope) {
  std::string key;
  try {
    if (!index_key_) index_key_.emplace(Expression::compile(index_->expression()));
    append_key(index_key_->evaluate(scope), index_->key_type(), index_->key_width(), key);
  } catch (const ExpressionError&) {
    return;  // a record whose fields give no key (a damaged table) is not held against the index
  } catch (const UndefinedIdentifier&) {
    return;
  }
  std::string stored;
  if (key != index_->key_by_read(pos, stored)) throw IndexCorrupted();
}

std::string_view WorkArea::record() const {
  if (eof_) return blank_record_;
  const std::string_view r = table_.record(recno_);
  return r.empty() ? std::string_view(blank_record_) : r;
}

Value WorkArea::field_value(int field) const {
  if (eof_) return table_.blank_value(field);
  return table_.field_value(record(), field);
}

std::string_view WorkArea::field_bytes(int field) const {
  const std::string_view raw = table_.raw_field(record(), field);
  if (table_.fields()[static_cast<std::size_t>(field)].type != 'M') return raw;
  if (eof_) return {};
  const auto slot = static_cast<std::size_t>(field);
  if (memo_recno_[slot] != recno_) {
    memo_text_[slot] = table_.memo_text(raw);
    memo_recno_[slot] = recno_;
  }
  return memo_text_[slot];
}

}  // namespace tarsel::tables
