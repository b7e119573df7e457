/*
 * Turns decoded records into CSV or JSON lines, appended to a string of the caller's. append_row
 * picks the form, and for a terminal it builds the row apart and passes it through append_visible.
 * In CSV, text cells and column names go through csv_text, which counts formulas and NUL bytes in
 * the notes and may change the value, while numbers and other kinds go to csv_other. Options,
 * names and JSON keys are set by the constructor and then just read; what changes is in the
 * caller's string and notes.
 */
#include "tools/convert/text_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarsel::convert {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// True when a byte of the word equals the byte repeated in `ones_times`.
constexpr bool has_byte(std::uint64_t word, std::uint64_t ones_times) {
  // The XOR turns a matching byte into 00. Taking 1 from it gives FFh, whose top bit survives the
  // masks, while ~v rules out bytes that had that bit already. A borrow can mark a 01 byte above a
  // real match, but not without one, so the yes or no is exact.
  const std::uint64_t v = word ^ ones_times;
  return ((v - 0x0101010101010101u) & ~v & 0x8080808080808080u) != 0;
}

// Multiplying a byte by this repeats it in all eight places: 22h becomes 2222222222222222h.
constexpr std::uint64_t kOnes = 0x0101010101010101u;

bool quote_byte(char c, char delimiter) { return c == delimiter || c == '"' || c == '\r' || c == '\n'; }
bool has_quote_byte(std::uint64_t word, char delimiter) {
  // Without the cast, a delimiter above 7Fh could be sign-extended and spoil the repeated pattern.
  return has_byte(word, kOnes * static_cast<unsigned char>(delimiter)) || has_byte(word, kOnes * '"') ||
         has_byte(word, kOnes * '\r') || has_byte(word, kOnes * '\n');
}

// A value holds the delimiter, a quote, CR or LF: looked for eight bytes at a time.
bool needs_csv_quotes(std::string_view value, char delimiter) {
  std::size_t i = 0;
  for (std::uint64_t word = 0; i + 8 <= value.size(); i += 8) {
    // memcpy reads the word at any alignment, and byte order does not matter to a yes or no. A
    // value of 19 bytes takes two words here and leaves bytes 16 to 18 to the loop below.
    std::memcpy(&word, value.data() + i, 8);
    if (has_quote_byte(word, delimiter)) return true;
  }
  for (; i < value.size(); ++i)
    if (quote_byte(value[i], delimiter)) return true;
  return false;
}

// Whether a text value needs quotes and whether it holds a NUL byte, in
// one pass eight bytes at a time (the rest after the first byte that needs
// quotes by memchr).
struct TextScan {
  bool quotes = false;
  bool nul = false;
};

TextScan scan_text(std::string_view value, char delimiter) {
  TextScan scan;
  std::size_t i = 0;
  for (std::uint64_t word = 0; i + 8 <= value.size(); i += 8) {
    std::memcpy(&word, value.data() + i, 8);
    scan.nul = scan.nul || has_byte(word, 0);
    if (has_quote_byte(word, delimiter)) {
      scan.quotes = true;
      // The NUL check above has covered this whole word, so the memchr below can start after it.
      i += 8;
      break;
    }
  }
  for (; !scan.quotes && i < value.size(); ++i) {
    scan.nul = scan.nul || value[i] == '\0';
    scan.quotes = quote_byte(value[i], delimiter);
  }
  // After a hit in the byte loop, i is already one past the byte that needs quotes. It may equal
  // the size, and then memchr looks at no bytes.
  if (scan.quotes && !scan.nul) scan.nul = std::memchr(value.data() + i, 0, value.size() - i) != nullptr;
  return scan;
}

// A value known to need quotes or not.
void append_csv_value(std::string_view value, bool quotes, std::string& out) {
  if (!quotes) {
    out += value;
    return;
  }
  out += '"';
  for (;;) {
    // A piece is copied up to and including its quote, then the quote is written again: a"b gives
    // a"" first, and the b left over follows after the loop.
    const std::size_t quote = value.find('"');
    if (quote == std::string_view::npos) break;
    out.append(value.substr(0, quote + 1));
    out += '"';
    value.remove_prefix(quote + 1);
  }
  out += value;
  out += '"';
}

}  // namespace

// Takes an optional sign, digits with at most one point, and an optional exponent that must have
// digits. "12." and ".5" pass; the empty text, "-", "1e" and anything with blanks do not.
bool is_decimal_number(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point are added up, so either side may be empty but not both.
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Text left over means no number: "-2+3" stops at the second sign, which makes it a formula for
  // spreadsheet_formula.
  return i == text.size();
}

void append_csv_value(std::string_view value, std::string& out, char delimiter, bool always_quoted) {
  append_csv_value(value, always_quoted || needs_csv_quotes(value, delimiter), out);
}

void append_json_string(std::string_view s, std::string& out) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // As a signed char, the bytes of UTF-8 sequences would be negative and fall among the control
    // characters.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) continue;
    // Bytes that need no escape are copied in whole runs; run is where the present one starts.
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(s.substr(run));
  out += '"';
}

// The text must already be a number, as nothing here checks it. "-.5" has its sign written, then
// gets a 0 before the point; "007" loses two zeros and keeps the last digit.
void append_json_number(std::string_view s, std::string& out) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    if (s[0] == '-') out += '-';
    s.remove_prefix(1);
  }
  while (s.size() > 1 && s[0] == '0' && s[1] != '.') s.remove_prefix(1);
  // Done before the test for an empty text, so that a lone "." ends as 0.
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  if (s.empty() || s[0] == '.') out += '0';
  out += s;
}

TextRows::TextRows(TextRowOptions options, const std::vector<Column>& columns) : options_(options) {
  for (const Column& c : columns) {
    names_.push_back(c.name);
    // Keys are escaped once here instead of in every row. json_row takes them by cell index, so
    // cells must come in the order of these columns.
    std::string key;
    append_json_string(c.name, key);
    key += ':';
    json_keys_.push_back(std::move(key));
  }
}

void TextRows::append_header(std::string& out, RowNotes& notes) const {
  if (options_.form == TextForm::kJsonLines) return;
  if (!options_.terminal) return csv_header(out, notes);
  std::string header;
  csv_header(header, notes);
  platform::append_visible(header, *options_.terminal, out);
}

void TextRows::csv_header(std::string& out, RowNotes& notes) const {
  // A byte order mark counts as one only at the very start, so it goes before the first name.
  if (options_.bom) out += "\xEF\xBB\xBF";
  bool first = true;
  for (const std::string& name : names_) {
    if (!first) out += options_.delimiter;
    first = false;
    csv_text(name, out, notes);
  }
  if (options_.deleted_column) {
    if (!first) out += options_.delimiter;
    out += kDeletedColumn;
  }
  out += options_.lf ? "\n" : "\r\n";
}

void TextRows::append_row(const RecordCells& cells, bool deleted, std::string& out, RowNotes& notes) const {
  std::string shown;
  // Rows not meant for a terminal are written straight into out, without a copy.
  std::string& row = options_.terminal ? shown : out;
  if (options_.form == TextForm::kCsv)
    csv_row(cells, deleted, row, notes);
  else
    json_row(cells, deleted, row);
  if (options_.terminal) platform::append_visible(shown, *options_.terminal, out);
}

void TextRows::csv_text(std::string_view value, std::string& out, RowNotes& notes) const {
  // Most cells begin with no formula character and hold no NUL byte.
  const TextScan scan = scan_text(value, options_.delimiter);
  if (!scan.nul && !spreadsheet_formula(value))
    return append_csv_value(value, scan.quotes || (!options_.null_text.empty() && value == options_.null_text), out);
  // Declared out here because value may come to point into it and is used to the end of the
  // method.
  std::string safe;
  if (scan.nul) {
    const auto nuls = static_cast<std::uint64_t>(std::count(value.begin(), value.end(), '\0'));
    notes.nul_bytes += nuls;
    if (options_.spreadsheet_safe) {
      std::remove_copy(value.begin(), value.end(), std::back_inserter(safe), '\0');
      value = safe;
    }
  }
  // Checked after NUL bytes are dropped, since that can bring a formula character to the front: a
  // NUL before "=1" hides it until then.
  if (!spreadsheet_formula(value)) return csv_other(value, out);
  ++notes.formula_cells;
  if (!options_.spreadsheet_safe) return csv_other(value, out);
  std::string quoted = "'";
  quoted += value;
  // The text is scanned again with its new first character: @x,y becomes '@x,y and is quoted for
  // its comma.
  csv_other(quoted, out);
}

// A value that is no text to check, quoted when it equals the null text.
void TextRows::csv_other(std::string_view value, std::string& out) const {
  // When no null text is set, an empty value stays unquoted and looks the same as a null.
  append_csv_value(value, out, options_.delimiter, !options_.null_text.empty() && value == options_.null_text);
}

void TextRows::csv_row(const RecordCells& cells, bool deleted, std::string& out, RowNotes& notes) const {
  bool first = true;
  for (const Cell& cell : cells.cells()) {
    if (!first) out += options_.delimiter;
    first = false;
    if (cell.kind == CellKind::kLogical)
      out += cell.logical ? "true" : "false";
    else if (cell.kind == CellKind::kNull)
      out += options_.null_text;
    else if (cell.kind == CellKind::kText)
      csv_text(cells.text(cell), out, notes);
    else
      csv_other(cells.text(cell), out);
  }
  if (options_.deleted_column) {
    if (!first) out += options_.delimiter;
    out += deleted ? "true" : "false";
  }
  out += options_.lf ? "\n" : "\r\n";
}

void TextRows::json_row(const RecordCells& cells, bool deleted, std::string& out) const {
  out += '{';
  const auto& all = cells.cells();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) out += ',';
    out += json_keys_[i];
    const Cell& cell = all[i];
    switch (cell.kind) {
      case CellKind::kNull:
        out += "null";
        break;
      case CellKind::kLogical:
        out += cell.logical ? "true" : "false";
        break;
      case CellKind::kNumber:
        append_json_number(cells.text(cell), out);
        break;
      default:
        append_json_string(cells.text(cell), out);
    }
  }
  if (options_.deleted_column) {
    // A table without columns has no cell before this key, and a comma would break the object.
    if (!all.empty()) out += ',';
    out += "\"_deleted\":";
    out += deleted ? "true" : "false";
  }
  out += "}\n";
}

}  // namespace tarsel::convert
