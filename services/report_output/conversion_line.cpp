/*
 * Turns one table record into one line of text, copying the stored bytes where they already are
 * the text form and computing the text from the value where they are not. The constructor decides
 * for the written fields where their text comes from and joins neighbours into runs. append() then
 * walks the runs for the columnar form, or the single fields for the delimited one. Both paths
 * fall back on append_field() when a copy will not do, and both count the fields in which control
 * bytes became blanks. The table is held by reference, so it must outlive the line object.
 */
#include "services/report_output/conversion_line.h"

#include <cstdint>
#include <cstring>

#include "services/report_output/control_blanks.h"
#include "services/report_output/line_break.h"
#include "services/tables/binary_fields.h"
#include "util/ascii.h"

namespace tarsel::reports {

// A negative width counts as 0. At width 4, "abcdef" gives "abcd" and "ab" gives "ab" with two
// blanks.
void append_padded(std::string_view text, int width, std::string& out) {
  const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
  // substr() stops at the text's end, so kept is at most w long and the subtraction below cannot
  // wrap.
  const std::string_view kept = text.substr(0, w);
  out += kept;
  out.append(w - kept.size(), ' ');
}

void append_text_form(const tables::DbfField& field, const tables::Value& value, std::string& out) {
  // A value that does not match the field's type is written as an empty one: 0 for N, 8 blanks for
  // D, F for L, blanks over the field's width for the rest.
  switch (field.type) {
    case 'N':
      out += tables::format_number(value.is_number() ? value.as_double() : 0, field.length, field.decimals);
      return;
    case 'D':
      out += value.is_date() ? value.as_date().to_dbf() : std::string(8, ' ');
      return;
    case 'L':
      out += value.is_logical() && value.as_logical() ? 'T' : 'F';
      return;
    default:
      append_padded(value.is_text() ? std::string_view(value.as_text()) : std::string_view(), field.length,
                    out);
  }
}

namespace {

// The text without its trailing blanks, looked for eight bytes at a time
// (character fields often end in many).
std::string_view without_trailing_blanks(std::string_view text) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020u;
  std::size_t n = text.size();
  // Sixteen bytes, "Chess" and 11 blanks: the last word is all blanks, so n drops to 8; the next
  // word holds letters and ends the loop; the byte loop below then takes n from 8 to 5.
  for (std::uint64_t word = 0; n >= 8; n -= 8) {
    // memcpy because the text may start at an unaligned address. Byte order does not matter, as
    // the eight bytes compared are all alike.
    std::memcpy(&word, text.data() + n - 8, 8);
    if (word != kBlanks) break;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

}  // namespace

void append_delimited(char field_type, std::string_view text_form, std::string& out) {
  if (field_type == 'C') {
    out += '"';
    out += without_trailing_blanks(text_form);
    out += '"';
  } else {
    // An empty date, 8 blanks, leaves nothing here, so its place between the commas stays empty.
    out += util::trim_left(text_form);
  }
}

// Reads blanks, a sign, whole digits and a fraction in one pass, with i at the first byte not yet
// accepted. "  1200.0" with 1 decimal has 4 whole digits and 1 after the point, ends at its last
// byte and is accepted.
bool is_standard_number(std::string_view s, int decimals) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  const std::size_t int_start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  const std::size_t int_digits = i - int_start;
  // A blank field stops here for want of digits and is computed, which writes it as 0. "0012"
  // stops on its leading zero, while a lone "0" passes.
  if (int_digits == 0 || (int_digits > 1 && s[int_start] == '0')) return false;
  std::size_t digits = int_digits;
  bool nonzero = s.substr(int_start, int_digits).find_first_not_of('0') != std::string_view::npos;
  if (decimals > 0) {
    if (i >= s.size() || s[i] != '.') return false;
    const std::size_t frac_start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i - frac_start != static_cast<std::size_t>(decimals)) return false;
    digits += i - frac_start;
    nonzero =
        nonzero || s.substr(frac_start, i - frac_start).find_first_not_of('0') != std::string_view::npos;
  }
  // Bytes left over, such as trailing blanks or a point when decimals is 0, refuse the number. A
  // double keeps 15 decimal digits exactly, so longer numbers might change when computed. "-0.0"
  // is refused because its sign has no nonzero digit behind it.
  return i == s.size() && digits <= 15 && (!negative || nonzero);
}

namespace {

// Eight digits naming a real day: a date stored in its text form.
bool is_readable_date(std::string_view stored) { return tables::Date::valid_dbf(stored); }

}  // namespace

bool left_out_of_conversions(char type) {
  return type == 'M' || type == 'P' || type == 'G' || type == 'Q' || type == 'W' || type == '0';
}

ConversionLine::ConversionLine(const tables::Table& table, ConversionForm form)
    : table_(table), form_(form), stored_form_(!table.header().has_memo_fields()) {
  const auto& fields = table.fields();
  // shown_ gets an entry even for fields left out, so it can be indexed by the table's field
  // number, as fields_ and Written::field hold it.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!left_out_of_conversions(fields[i].type)) fields_.push_back(static_cast<int>(i));
    shown_.push_back(tables::display_field(fields[i]));
  }
  for (int field : fields_) {
    const tables::DbfField& f = fields[static_cast<std::size_t>(field)];
    Written w{field, Source::kComputed};
    // This test comes first because a binary field's bytes are not text, even in a table whose
    // other fields are copied as stored.
    if (tables::is_binary_field_type(f.type))
      w.source = Source::kComputed;
    else if (stored_form_ || f.type == 'C')
      w.source = Source::kStored;
    else if (f.type == 'N')
      w.source = Source::kNumber;
    else if (f.type == 'D')
      w.source = Source::kDate;
    // A field joins only when it starts where the run ends: after a run at offset 1 of length 10,
    // one at offset 11 joins. A left-out field between two others leaves a gap and so starts a new
    // run, as does a computed field on either side.
    const bool joins = !runs_.empty() && w.source != Source::kComputed &&
                       written_[runs_.back().first].source != Source::kComputed &&
                       runs_.back().offset + runs_.back().length == static_cast<std::size_t>(f.offset);
    // The run opens empty, before w is added, so that first is the index w is about to get.
    if (!joins) runs_.push_back(Run{written_.size(), written_.size(), static_cast<std::size_t>(f.offset), 0});
    written_.push_back(w);
    runs_.back().end = written_.size();
    runs_.back().length += static_cast<std::size_t>(f.length < 0 ? 0 : f.length);
  }
}

void ConversionLine::append_field(int field, std::string_view record, std::string& text_form) const {
  const tables::DbfField& f = shown_[static_cast<std::size_t>(field)];
  const std::string_view stored = table_.raw_field(record, field);
  // The type is taken from the table's own field, since shown_ describes the field as it is
  // written, not as it is stored.
  const bool binary = tables::is_binary_field_type(table_.fields()[static_cast<std::size_t>(field)].type);
  if (binary) {
    append_text_form(f, table_.field_value(record, field), text_form);
  } else if (stored_form_ || f.type == 'C' || (f.type == 'N' && is_standard_number(stored, f.decimals))) {
    // Padding keeps the column's width even if the stored bytes are shorter than the field.
    append_padded(stored, f.length, text_form);
  } else if (f.type == 'D') {
    // A readable date is stored in its text form already; anything else is empty.
    if (is_readable_date(stored))
      text_form += stored;
    else
      text_form.append(8, ' ');
  } else {
    append_text_form(f, table_.field_value(record, field), text_form);
  }
}

// Looks at the content only. A kStored field passes at any length, so callers must check for
// themselves that the record is not cut short.
bool ConversionLine::holds_text_form(const Written& w, std::string_view stored) const {
  switch (w.source) {
    case Source::kStored:
      return true;
    case Source::kNumber:
      return is_standard_number(stored, shown_[static_cast<std::size_t>(w.field)].decimals);
    case Source::kDate:
      return is_readable_date(stored);
    default:
      return false;
  }
}

int ConversionLine::append_run(const Run& run, std::string_view record, std::string& out) const {
  // Looking at the first field is enough, because a computed field shares its run with no other.
  // The run must also lie wholly within the record.
  bool whole = written_[run.first].source != Source::kComputed && run.offset + run.length <= record.size();
  // One field not in its text form sends the whole run to the loop over single fields below.
  for (std::size_t i = run.first; whole && i < run.end; ++i)
    whole = holds_text_form(written_[i], table_.raw_field(record, written_[i].field));
  if (whole) {
    const std::string_view bytes = record.substr(run.offset, run.length);
    out.append(bytes);
    if (!holds_control(bytes, Controls::kAll)) return 0;
    // Blanks only the bytes just appended; what out held before stays untouched.
    blank_controls(out.data() + out.size() - bytes.size(), bytes.size(), Controls::kAll);
    int blanked = 0;
    // Counted from the record, because the copy in out has already lost its control bytes.
    for (std::size_t i = run.first; i < run.end; ++i)
      blanked += holds_control(table_.raw_field(record, written_[i].field), Controls::kAll) ? 1 : 0;
    return blanked;
  }
  int blanked = 0;
  for (std::size_t i = run.first; i < run.end; ++i) {
    // Kept as an index, not a pointer, since appending may move the string's memory.
    const std::size_t from = out.size();
    append_field(written_[i].field, record, out);
    if (!holds_control(std::string_view(out).substr(from), Controls::kAll)) continue;
    blank_controls(out.data() + from, out.size() - from, Controls::kAll);
    ++blanked;
  }
  return blanked;
}

void ConversionLine::append_delimited_field(const Written& w, std::string_view record, std::string& text_form,
                                            std::string& out) const {
  const tables::DbfField& f = shown_[static_cast<std::size_t>(w.field)];
  const std::string_view stored = table_.raw_field(record, w.field);
  // A stored field of full length is quoted or trimmed straight from the record, without passing
  // through text_form.
  if (stored.size() == static_cast<std::size_t>(f.length) && holds_text_form(w, stored)) {
    append_delimited(f.type, stored, out);
    return;
  }
  text_form.clear();
  append_field(w.field, record, text_form);
  append_delimited(f.type, text_form, out);
}

int ConversionLine::append_blanked_delimited_field(const Written& w, std::string_view record,
                                                   std::string& text_form, std::string& out) const {
  const tables::DbfField& f = shown_[static_cast<std::size_t>(w.field)];
  const std::string_view stored = table_.raw_field(record, w.field);
  text_form.clear();
  if (stored.size() == static_cast<std::size_t>(f.length) && holds_text_form(w, stored))
    text_form.assign(stored);
  else
    append_field(w.field, record, text_form);
  if (!holds_control(text_form, Controls::kAll)) {
    append_delimited(f.type, text_form, out);
    return 0;
  }
  // Blanking comes before the trimming in append_delimited(), so a control byte at the end of a
  // character field becomes a trailing blank and is dropped.
  blank_controls(text_form.data(), text_form.size(), Controls::kAll);
  append_delimited(f.type, text_form, out);
  return 1;
}

bool ConversionLine::stored_runs_clean(std::string_view record) const {
  for (const Run& run : runs_) {
    // The bytes of a computed field are not what gets written, so control values among them say
    // nothing about the line.
    if (written_[run.first].source == Source::kComputed) continue;
    // A record too short for a run counts as not clean, which sends it to the field-by-field
    // check.
    if (run.offset + run.length > record.size() ||
        holds_control(record.substr(run.offset, run.length), Controls::kAll))
      return false;
  }
  return true;
}

int ConversionLine::append(std::string_view record, std::string& out) const {
  int blanked = 0;
  if (form_ == ConversionForm::kColumnar) {
    for (const Run& run : runs_) blanked += append_run(run, record, out);
  } else {
    // A record whose stored fields hold no control byte at all (looked at
    // in a few long stretches) needs no look at each field.
    const bool clean = stored_runs_clean(record);
    // Scratch space shared by the fields of the line, so that its memory is reused; both callees
    // clear it before use.
    std::string text_form;
    for (std::size_t i = 0; i < written_.size(); ++i) {
      if (i > 0) out += ',';
      if (clean)
        append_delimited_field(written_[i], record, text_form, out);
      else
        blanked += append_blanked_delimited_field(written_[i], record, text_form, out);
    }
  }
  // Added after the blanking, which would otherwise be at risk of taking the line break for
  // control bytes.
  out += kLineBreak;
  return blanked;
}

std::string ConversionLine::line(std::string_view record) const {
  std::string out;
  append(record, out);
  return out;
}

std::uint64_t columnar_file_bytes(const tables::Table& table, const ConversionLine& columnar) {
  const std::uint32_t count = table.record_count();
  if (count == 0) return 0;
  // The first record's line stands for them all, so `columnar` must be of the columnar form. With
  // 100 records and 82-byte lines the result is 8201, the last byte being the closing 1Ah.
  return std::uint64_t{count} * columnar.line(table.record(1)).size() + 1;
}

}  // namespace tarsel::reports
