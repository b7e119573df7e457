#include "tools/convert/text_rows.h"

namespace tarsel::convert {
namespace {

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void append_csv_value(std::string_view value, std::string& out) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += value;
    return;
  }
  out += '"';
  for (std::size_t at = 0;;) {
    const std::size_t quote = value.find('"', at);
    if (quote == std::string_view::npos) {
      out.append(value.substr(at));
      break;
    }
    out.append(value.substr(at, quote + 1 - at));
    out += '"';
    at = quote + 1;
  }
  out += '"';
}

void append_json_string(std::string_view s, std::string& out) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) continue;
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

void append_json_number(std::string_view s, std::string& out) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    if (s[0] == '-') out += '-';
    s.remove_prefix(1);
  }
  while (s.size() > 1 && s[0] == '0' && s[1] != '.') s.remove_prefix(1);
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  if (s.empty() || s[0] == '.') out += '0';
  out += s;
}

Status TextRows::begin(const std::vector<Column>& columns) {
  std::string& out = file_.buffer();
  json_keys_.clear();
  for (const Column& c : columns) {
    std::string key;
    append_json_string(c.name, key);
    key += ':';
    json_keys_.push_back(std::move(key));
  }
  if (options_.form == TextForm::kJsonLines) return Status::Ok();
  bool first = true;
  for (const Column& c : columns) {
    if (!first) out += ',';
    first = false;
    append_csv_value(c.name, out);
  }
  if (options_.deleted_column) {
    if (!first) out += ',';
    out += kDeletedColumn;
  }
  out += options_.lf ? "\n" : "\r\n";
  return Status::Ok();
}

Status TextRows::row(const RecordCells& cells, bool deleted) {
  std::string& out = file_.buffer();
  if (options_.form == TextForm::kCsv)
    csv_row(cells, deleted, out);
  else
    json_row(cells, deleted, out);
  file_.flush_if_full();
  return Status::Ok();
}

void TextRows::csv_row(const RecordCells& cells, bool deleted, std::string& out) const {
  bool first = true;
  for (const Cell& cell : cells.cells()) {
    if (!first) out += ',';
    first = false;
    if (cell.kind == CellKind::kLogical)
      out += cell.logical ? "true" : "false";
    else if (cell.kind != CellKind::kNull)
      append_csv_value(cells.text(cell), out);
  }
  if (options_.deleted_column) {
    if (!first) out += ',';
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
    if (!all.empty()) out += ',';
    out += "\"_deleted\":";
    out += deleted ? "true" : "false";
  }
  out += "}\n";
}

}  // namespace tarsel::convert
