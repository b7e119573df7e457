/*
 * Describes a table's fields and the columns they become, as aligned text or as one JSON object.
 * Both forms walk the list that field_lines builds, where a field stands with its column or with
 * null, so they show the same fields in the same order. The record count is taken from the header,
 * and no record is decoded here.
 */
#include "tools/convert/table_schema.h"

#include <cstdio>

#include "tools/convert/sqlite_rows.h"
#include "tools/convert/text_rows.h"

namespace tarsel::convert {
namespace {

struct FieldLine {
  const tables::DbfField* field;
  const Column* column;  // null when left out
};

// Fields that became columns come first and those left out follow, so the order can differ from
// the table's. The lines point into source and cells, which must outlive them.
std::vector<FieldLine> field_lines(const SourceTable& source, const RecordCells& cells) {
  std::vector<FieldLine> lines;
  for (const Column& c : cells.columns()) lines.push_back({&source.table.fields()[static_cast<std::size_t>(c.field)], &c});
  for (int f : cells.left_out()) lines.push_back({&source.table.fields()[static_cast<std::size_t>(f)], nullptr});
  return lines;
}

// The text form shows a word for an empty type, while the JSON form writes it as an empty string.
std::string sqlite_type_shown(const Column& c) {
  const std::string_view type = sql_type(c);
  return type.empty() ? "(none)" : std::string(type);
}

}  // namespace

// The views returned cover string literals, which end in a NUL; schema_text relies on that when it
// passes data() to %s.
std::string_view json_type(const Column& c) {
  switch (c.type) {
    case 'N':
    case 'I':
    case 'Y':
    case 'B':
    case '+':
    case 'O':
      return "number";
    case 'L':
      return "boolean";
    default:
      return "string";
  }
}

std::string schema_text(const SourceTable& source, const RecordCells& cells) {
  std::string out = source.shown + ": " + std::string(source.version.family) + " (" +
                    tables::version_byte_text(source.version.byte) + "), " +
                    std::to_string(source.table.header().record_count) + " records\n";
  char line[256];
  std::snprintf(line, sizeof line, "%-11s %-4s %6s %8s  %-11s %-9s %s\n", "FIELD", "TYPE", "LENGTH", "DECIMALS",
                "COLUMN", "SQLITE", "JSON");
  out += line;
  for (const FieldLine& l : field_lines(source, cells)) {
    const tables::DbfField& f = *l.field;
    // The widths repeat those of the heading, so a change to one needs the same change in the
    // other.
    std::snprintf(line, sizeof line, "%-11s %-4c %6d %8d  %-11s %-9s %s\n", f.name.c_str(), f.letter(), f.length,
                  f.decimals, l.column ? l.column->name.c_str() : "(left out)",
                  l.column ? sqlite_type_shown(*l.column).c_str() : "", l.column ? json_type(*l.column).data() : "");
    out += line;
  }
  return out;
}

std::string schema_json(const SourceTable& source, const RecordCells& cells) {
  std::string out = "{\"table\":";
  append_json_string(source.shown, out);
  out += ",\"version\":\"" + tables::version_byte_text(source.version.byte) + "\",\"family\":";
  append_json_string(source.version.family, out);
  out += ",\"records\":" + std::to_string(source.table.header().record_count) + ",\"fields\":[";
  bool first = true;
  for (const FieldLine& l : field_lines(source, cells)) {
    const tables::DbfField& f = *l.field;
    out += first ? "{\"name\":" : ",{\"name\":";
    first = false;
    append_json_string(f.name, out);
    out += ",\"type\":";
    append_json_string(std::string(1, f.letter()), out);
    out += ",\"length\":" + std::to_string(f.length) + ",\"decimals\":" + std::to_string(f.decimals);
    // A field left out closes its object here, since the lines below read through the column
    // pointer.
    if (!l.column) {
      out += ",\"column\":null,\"sqlite\":null,\"json\":null}";
      continue;
    }
    out += ",\"column\":";
    append_json_string(l.column->name, out);
    out += ",\"sqlite\":";
    append_json_string(sql_type(*l.column), out);
    out += ",\"json\":\"" + std::string(json_type(*l.column)) + "\"}";
  }
  return out + "]}\n";
}

}  // namespace tarsel::convert
