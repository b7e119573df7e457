#pragma once
// The scope an expression sees on a worker thread: the fields of one record
// of a table, read straight through the table's maps (so that several
// threads read at once), and the memory values of the caller's scope, read
// only. It remembers the span of the memo map that its reads touched, so
// that the pages can be let go of behind a pass.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/pages_behind.h"
#include "services/tables/scope.h"
#include "services/tables/table.h"

namespace tarsel::tables {

class RecordScope : public Scope, public MemoPages {
 public:
  // `by_read`: the record and its memos are read from the files into
  // buffers of this scope instead of through the maps (for records in no
  // order), through descriptors of its own.
  RecordScope(const Table& table, Memory& memory, bool exact, bool by_read = false)
      : table_(table), memory_(memory), exact_(exact), by_read_(by_read) {
    if (by_read_) {
      memo_buffers_.resize(table.fields().size());
      read_ahead_.resize(table.fields().size());
      memo_field_seen_.resize(table.fields().size());
    }
  }

  void stand_on(std::uint32_t recno) {
    forget_read_ahead();
    record_ = by_read_ ? table_.record_by_read(recno, record_buffer_, own()) : table_.record_in_map(recno);
    if (record_.empty()) record_ = blank_ = table_.blank_record();
  }
  // Stands on a record read already (whole, and valid while the scope
  // stands on it), for reads of many records at once.
  void stand_on_read(std::string_view record) {
    forget_read_ahead();
    record_ = record;
  }
  // The text of the memo that memo field `slot` of the record stood on
  // names, read already; valid while the scope stands on the record.
  void take_memo_text(int slot, std::string_view text) {
    read_ahead_[static_cast<std::size_t>(slot)] = text;
    ahead_slots_.push_back(slot);
  }
  // The memo fields whose texts were read one by one (by_read only), in
  // the order first read: those worth reading ahead.
  const std::vector<int>& memo_fields_read() const { return memo_fields_read_; }
  std::string_view record() const { return record_; }
  std::string_view stored_record() const override { return record_; }
  // The bytes of the memo map between the memo texts read since the last
  // take_memo_span().
  std::uint64_t memo_span_size() const override { return static_cast<std::uint64_t>(memo_to_ - memo_from_); }
  void release_memo_pages() override { table_.release_memo_text(take_memo_span()); }
  // The memo texts read since the last call, as one span of the memo map.
  std::string_view take_memo_span() {
    const std::string_view span(memo_from_, static_cast<std::size_t>(memo_to_ - memo_from_));
    memo_from_ = memo_to_ = nullptr;
    return span;
  }

  int field_slot(std::string_view name) const override { return table_.field_index(name); }
  Value field_value(int slot) const override {
    if (!is_memo(slot)) return table_.field_value(record_, slot);
    return Value::text(std::string(field_bytes(slot)));
  }
  std::string_view field_bytes(int slot) const override {
    const std::string_view raw = table_.raw_field(record_, slot);
    if (!is_memo(slot)) return raw;
    if (by_read_) return memo_by_read(slot, raw);
    const std::string_view text = table_.memo_text_in_map(raw);
    note_memo(text);
    return text;
  }
  unsigned binding_generation() const override { return 1; }
  Memory& memory() override { return memory_; }
  const Memory& memory() const override { return memory_; }
  bool exact() const override { return exact_; }

 private:
  bool is_memo(int slot) const { return table_.fields()[static_cast<std::size_t>(slot)].type == 'M'; }
  std::string_view memo_by_read(int slot, std::string_view raw) const {
    const auto s = static_cast<std::size_t>(slot);
    if (read_ahead_[s]) return *read_ahead_[s];
    if (!memo_field_seen_[s]) {
      memo_field_seen_[s] = true;
      memo_fields_read_.push_back(slot);
    }
    return table_.memo_text_by_read(raw, memo_buffers_[s], own());
  }
  const Table::OwnDescriptors* own() const {
    if (!own_) own_ = table_.own_descriptors();
    return &*own_;
  }
  void forget_read_ahead() {
    for (const int slot : ahead_slots_) read_ahead_[static_cast<std::size_t>(slot)].reset();
    ahead_slots_.clear();
  }
  void note_memo(std::string_view text) const {
    if (text.empty()) return;
    const char* end = text.data() + text.size();
    if (!memo_from_ || text.data() < memo_from_) memo_from_ = text.data();
    if (!memo_to_ || end > memo_to_) memo_to_ = end;
  }

  const Table& table_;
  Memory& memory_;
  bool exact_;
  const bool by_read_;
  std::string_view record_;
  std::string blank_;
  std::string record_buffer_;
  mutable std::optional<Table::OwnDescriptors> own_;  // opened on the first read
  mutable std::vector<std::string> memo_buffers_;
  std::vector<std::optional<std::string_view>> read_ahead_;  // by field
  std::vector<int> ahead_slots_;
  mutable std::vector<bool> memo_field_seen_;
  mutable std::vector<int> memo_fields_read_;
  mutable const char* memo_from_ = nullptr;
  mutable const char* memo_to_ = nullptr;
};

}  // namespace tarsel::tables
