/*
 * Turns the stored bytes of one record into cells, one per column, with their text gathered in a
 * single string. The constructor settles the columns once; after that each call of decode() clears
 * the last record's results and sends each value to the decoder for its field type. A value that
 * cannot be read becomes a problem beside its cell instead of an error, so the rest of the record
 * is still decoded. The checking pass uses the same decoders, but skips texts and memos. Decoded
 * memos also widen a span in the memo file, which the caller can measure and let go.
 */
#include "tools/convert/record_cells.h"

#include <charconv>

#include "services/tables/binary_fields.h"
#include "services/tables/number_text.h"

namespace tarsel::convert {
namespace {

bool is_binary_data(char type) {
  return type == 'G' || type == 'P' || type == 'Q' || type == 'W' || type == '0';
}

// True for an empty string as well, so an empty date counts as blank.
bool all_of(std::string_view s, std::string_view set) { return s.find_first_not_of(set) == std::string_view::npos; }

}  // namespace

// Keeps references to the source and the decoder, so both must outlive the object.
RecordCells::RecordCells(const SourceTable& source, const platform::Utf8Decoder& decoder, CellOptions options)
    : source_(source), decoder_(decoder), options_(std::move(options)) {
  // No chosen fields means every field; the loop after this one then has nothing to do.
  if (options_.fields.empty())
    for (std::size_t i = 0; i < source.table.fields().size(); ++i) add_column(static_cast<int>(i));
  for (int field : options_.fields) add_column(field);
  std::vector<std::string> names;
  for (const Column& c : columns_) names.push_back(c.name);
  // Runs once the whole list is known, as a name can clash with one further on. The names go back
  // by index, so their number and order must stay as they were.
  renamed_ = make_names_unique(names, options_.deleted_column);
  for (std::size_t i = 0; i < columns_.size(); ++i) columns_[i].name = std::move(names[i]);
  // Sized once, so that cell i belongs to column i for as long as the object lives.
  cells_.resize(columns_.size());
}

std::uint64_t RecordCells::memo_span_size() const {
  if (first_memo_.empty()) return 0;
  // Runs from the start of the lowest memo to the end of the one that starts last, with whatever
  // lies between. Memos at offsets 1000 (50 bytes) and 5000 (200 bytes) give 5200 - 1000 = 4200.
  return static_cast<std::uint64_t>(last_memo_.data() + last_memo_.size() - first_memo_.data());
}

void RecordCells::add_column(int field) {
  const tables::DbfField& f = source_.table.fields()[static_cast<std::size_t>(field)];
  if (is_binary_data(f.type) || (f.type == 'M' && !options_.memos)) {
    // The hidden type 0 field is dropped without an entry, since the list is shown to the user.
    // This also holds for fields chosen by name.
    if (f.type != '0') left_out_.push_back(field);
    return;
  }
  Column c;
  c.field = field;
  decoder_.append(f.name, c.name);
  c.type = f.type;
  c.length = f.length;
  c.decimals = f.decimals;
  columns_.push_back(std::move(c));
}

void RecordCells::release_memo_pages() {
  if (!first_memo_.empty()) source_.memo.release(first_memo_, last_memo_);
  // Forgets the span, so the next memo starts a new one and a second call in a row does nothing.
  first_memo_ = last_memo_ = {};
}

// Clearing the text ends the use of views taken from the previous record. Cells hold offsets
// rather than pointers, because the string may move while it grows.
void RecordCells::decode(std::string_view record) {
  text_.clear();
  problems_.clear();
  memo_unread_ = false;
  undefined_bytes_ = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    Cell& cell = cells_[i];
    cell = Cell{};
    // Asked before decoding, since the bytes under a null may look like a value: a null field
    // holding 99 must stay null.
    if (source_.is_null(record, column.field)) continue;
    decode_field(column, source_.value_bytes(record, column.field), cell);
  }
}

void RecordCells::check_values(std::string_view record) {
  text_.clear();
  problems_.clear();
  memo_unread_ = false;
  undefined_bytes_ = 0;
  only_checking_ = true;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    // Memos are not read here, so memo_unread_ stays false and the span of memo pages does not
    // grow.
    if (column.type == 'C' || column.type == 'V' || column.type == 'M' || source_.is_null(record, column.field))
      continue;
    cells_[i] = Cell{};
    decode_field(column, source_.value_bytes(record, column.field), cells_[i]);
  }
  only_checking_ = false;
}

void RecordCells::decode_field(const Column& column, std::string_view raw, Cell& cell) {
  switch (column.type) {
    case 'N':
      return decode_number(column, raw, cell);
    case 'D':
      return decode_date(column, raw, cell);
    case 'L':
      return decode_logical(column, raw, cell);
    case 'M':
      return decode_memo(column, raw, cell);
    case 'I':
    case 'Y':
    case 'B':
    case 'T':
      return decode_binary(column, raw, cell);
    case '+':
    case 'O':
    case '@':
      // For these types blank bytes mean that there is no value. The types above have no such
      // test: a currency of eight zero bytes is the number 0.0000.
      if (tables::blank_binary(raw)) return;
      return decode_binary(column, raw, cell);
    default:
      return decode_text(raw, !options_.keep_blanks, cell);
  }
}

void RecordCells::decode_text(std::string_view raw, bool trim, Cell& cell) {
  if (trim)
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
  cell.kind = CellKind::kText;
  cell.from = text_.size();
  undefined_bytes_ += decoder_.append(raw, text_);
  // Measured after decoding, as the UTF-8 text can be longer than the stored bytes: an accented
  // letter of one byte becomes two.
  cell.length = text_.size() - cell.from;
}

void RecordCells::set_ascii(std::string_view ascii, CellKind kind, Cell& cell) {
  cell.kind = kind;
  cell.from = text_.size();
  text_ += ascii;
  cell.length = ascii.size();
}

void RecordCells::decode_number(const Column& column, std::string_view raw, Cell& cell) {
  std::string_view text;
  // Both other outcomes leave the cell null, but only a malformed number is reported; a blank one
  // is an ordinary missing value.
  switch (tables::number_text(raw, text)) {
    case tables::NumberText::kNumber:
      if (only_checking_) return;
      return set_ascii(text, CellKind::kNumber, cell);
    case tables::NumberText::kNotDbaseForm:
      problems_.push_back({column.field, "number not in dBASE form"});
      return;
    case tables::NumberText::kBlank:
      return;
  }
}

void RecordCells::decode_date(const Column& column, std::string_view raw, Cell& cell) {
  // The length is given because the set itself contains a NUL, which would otherwise end it after
  // the blank.
  if (all_of(raw, std::string_view(" \0", 2)) || all_of(raw, "0")) return;
  // Only eight digits reach the conversion, so 2024x101 is refused here, while 20241399 passes the
  // digits and comes back as a blank date. Both are then reported.
  const tables::Date d = raw.size() == 8 && all_of(raw, "0123456789") ? tables::Date::from_dbf(raw) : tables::Date();
  if (d.blank()) {
    problems_.push_back({column.field, "date not in dBASE form"});
    return;
  }
  if (only_checking_) return;
  cell.kind = CellKind::kDate;
  cell.from = text_.size();
  tables::append_iso_date(d, text_);
  cell.length = text_.size() - cell.from;
}

void RecordCells::decode_logical(const Column& column, std::string_view raw, Cell& cell) {
  const char c = raw.empty() ? ' ' : raw[0];
  if (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'F' || c == 'f' || c == 'N' || c == 'n') {
    cell.kind = CellKind::kLogical;
    cell.logical = c == 'T' || c == 't' || c == 'Y' || c == 'y';
  } else if (c != ' ' && c != '?' && c != '\0') {
    problems_.push_back({column.field, "logical not T, F, Y, N or ?"});
  }
}

void RecordCells::decode_memo(const Column& column, std::string_view raw, Cell& cell) {
  // Set before anything can fail, so a memo that is missing or unreadable is an empty text and not
  // null.
  cell.kind = CellKind::kText;
  cell.from = text_.size();
  if (!source_.memo.is_open()) return;
  const std::optional<std::uint32_t> block = tables::memo_field_block(raw, source_.version.visual_foxpro);
  const tables::MemoRead memo =
      block ? source_.memo.read(*block) : tables::MemoRead{{}, tables::MemoProblem::kNotABlock};
  // Does not end the method: text that came along with the problem is still decoded below.
  if (memo.problem != tables::MemoProblem::kNone) {
    problems_.push_back({column.field, tables::memo_problem_text(memo.problem), true});
    memo_unread_ = true;
  }
  if (!memo.text.empty()) {
    // Compares addresses within the memo file's map, as memos need not lie in record order. Empty
    // texts are kept out, since they cover no pages.
    if (first_memo_.empty() || memo.text.data() < first_memo_.data()) first_memo_ = memo.text;
    if (last_memo_.empty() || memo.text.data() > last_memo_.data()) last_memo_ = memo.text;
  }
  undefined_bytes_ += decoder_.append(memo.text, text_);
  cell.length = text_.size() - cell.from;
}

void RecordCells::decode_binary(const Column& column, std::string_view raw, Cell& cell) {
  // Large enough for the longest results: 11 characters for a 32-bit integer and 24 for the
  // shortest exact form of a double. No NUL is written after them, so the length comes from the
  // returned pointer.
  char digits[64];
  switch (column.type) {
    case 'I':
    case '+': {
      const std::int32_t n = column.type == 'I' ? tables::integer_field(raw) : tables::long_field_dbase7(raw);
      const auto r = std::to_chars(digits, digits + sizeof digits, n);
      return set_ascii(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)), CellKind::kNumber, cell);
    }
    case 'B':
    case 'O': {
      const double d = column.type == 'B' ? tables::double_field(raw) : tables::double_field_dbase7(raw);
      // NaN differs from itself, and infinity minus infinity is NaN, which is not 0; a finite
      // number gives exactly 0.
      if (d != d || d - d != 0) {  // NaN or infinite
        problems_.push_back({column.field, "double not a finite number"});
        return;
      }
      const auto r = std::to_chars(digits, digits + sizeof digits, d);
      return set_ascii(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)), CellKind::kNumber, cell);
    }
    case 'Y': {
      std::string text;
      tables::append_currency(tables::currency_field(raw), text);
      return set_ascii(text, CellKind::kNumber, cell);
    }
    default: {
      const tables::Timestamp t =
          column.type == 'T' ? tables::timestamp_field(raw) : tables::timestamp_field_dbase7(raw);
      // Reported but not dropped: if the date could still be read, the cell is filled. A blank
      // date leaves it null.
      if (!t.readable) problems_.push_back({column.field, "timestamp not a day and time"});
      if (t.date.blank()) return;
      cell.kind = CellKind::kTimestamp;
      cell.from = text_.size();
      tables::append_timestamp(t, text_);
      cell.length = text_.size() - cell.from;
    }
  }
}

}  // namespace tarsel::convert
