/*
 * Checks a table that is already open and prints a line for each problem found, then a closing
 * line with the result. check_table() first holds the header against the field types of the
 * version, the record length and the file size, then goes through the records in order, decoding
 * each and printing the problems noted. Problem lines pass through Report, whose count decides the
 * closing line and is the return value. record_count_of() and version_has_type() print nothing and
 * serve the header check.
 */
#include "tools/convert/table_check.h"

#include <string_view>

#include "tools/convert/record_cells.h"

namespace tarsel::convert {
namespace {

// Problems have to be printed through line(), since that is where the count is raised;
// field_line() ends there too. The source is held by reference and must outlive the report.
struct Report {
  const SourceTable& source;
  std::FILE* out;
  platform::VisibleForm form;
  std::uint64_t problems = 0;

  void line(const std::string& text) {
    put_report_line(source.shown + ": " + text, out, form);
    ++problems;
  }
  void field_line(std::uint32_t recno, int field, std::string_view what) {
    line("record " + std::to_string(recno) + ", field " + source.table.fields()[static_cast<std::size_t>(field)].name +
         ": " + std::string(what));
  }
};

bool ends_with_end_byte(const SourceTable& s) {
  std::FILE* f = std::fopen(s.path.c_str(), "rb");
  if (!f) return false;
  // An empty file has no byte to step back to, so fseek() fails and the answer is false, as it is
  // for a file that cannot be opened.
  const bool end = std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) == 0x1A;
  std::fclose(f);
  return end;
}

void check_header(const SourceTable& s, Report& r) {
  const tables::DbfHeader& h = s.table.header();
  // The 1 is the deleted mark before the fields: fields of 10 and 5 bytes need a record length of
  // 16.
  int used = 1;
  for (const auto& f : h.fields) {
    used += f.length;
    if (!version_has_type(s.version, f.type))
      r.line("field " + f.name + ": type " + std::string(1, f.letter()) + " is not a field type of " +
             std::string(s.version.family) + " tables");
  }
  if (used != h.record_length)
    r.line("header: record length " + std::to_string(h.record_length) + ", but the fields take " +
           std::to_string(used) + " bytes");
  // One line at most comes from the count: a table cut short is not also reported for a wrong
  // record count.
  const RecordCount count = record_count_of(s);
  if (count.cut_short)
    r.line("table cut short: " + std::to_string(count.held) + " of the " + std::to_string(count.counted) +
           " records the header counts are whole");
  else if (count.held != count.counted)
    r.line("header: record count " + std::to_string(count.counted) + ", but the file holds " +
           std::to_string(count.held) + " records");
}

}  // namespace

RecordCount record_count_of(const SourceTable& s) {
  const tables::DbfHeader& h = s.table.header();
  std::error_code ec;
  const std::uint64_t file_size = std::filesystem::file_size(s.path, ec);
  // Records end with the end-of-file byte: a file that ends with it after
  // whole records has a count that lies; one that ends elsewhere is cut short.
  const std::uint64_t body = !ec && file_size > h.header_length ? file_size - h.header_length : 0;
  RecordCount count;
  count.counted = h.record_count;
  // With a record length of 20 and a count of 12, a body of 201 bytes holds 10 records and leaves
  // 1 byte; if that is the end byte, the count is wrong. A body of 195 holds 9 and leaves 15, so
  // the table is cut short. A record length of 0 gives no records instead of a division by zero.
  count.held = h.record_length ? body / h.record_length : 0;
  const std::uint64_t rest = h.record_length ? body % h.record_length : 0;
  // The file is opened for its last byte only when exactly one byte is left over. Whole records
  // with nothing after them do not count as a proper end.
  const bool ends_whole = rest == 1 && ends_with_end_byte(s);
  // Records of one byte (a table without fields): the end byte is no record.
  if (h.record_length == 1 && count.held > count.counted && ends_with_end_byte(s)) --count.held;
  count.cut_short = count.held < count.counted && !ends_whole;
  return count;
}

bool version_has_type(const tables::TableVersion& version, char type) {
  const std::string_view dbase3 = "CNDLM";
  const std::string_view dbase4 = "CNFDLM";  // F is read as N
  const std::string_view foxpro = "CNFDLMGP";
  const std::string_view visual = "CNFDLMGPIYBTVQW0";
  const std::string_view dbase2 = "CNL";
  const std::string_view dbase7 = "CNDLMG+O@";  // its I read as +, its B as G
  // The first test that holds decides: level 2 or 7, then visual_foxpro, and the memo form for
  // what remains. A version that meets none of them gets the dBASE III list.
  const std::string_view types = version.level == 2                             ? dbase2
                                 : version.level == 7                           ? dbase7
                                 : version.visual_foxpro                        ? visual
                                 : version.memo == tables::MemoForm::kFoxPro   ? foxpro
                                 : version.memo == tables::MemoForm::kDbase4   ? dbase4
                                                                                : dbase3;
  return types.find(type) != std::string_view::npos;
}

// The line break is added after visible(), so it is written as it is and not put into visible
// form.
void put_report_line(std::string_view text, std::FILE* out, platform::VisibleForm form) {
  std::string line = platform::visible(text, form);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
}

// Takes the place of check_table() when there is no header to check by; the closing line has the
// wording used there for one problem.
void report_unreadable_header(const std::string& shown, const std::string& reason, std::FILE* out,
                              platform::VisibleForm form) {
  put_report_line(shown + ": header: " + reason, out, form);
  put_report_line(shown + ": damaged, 1 problem", out, form);
}

std::uint64_t check_table(const SourceTable& source, std::FILE* out, platform::VisibleForm form) {
  Report r{source, out, form};
  check_header(source, r);
  if (source.memo_missing) r.line("memo file " + source.memo_shown + " is missing");
  // ISO-8859-1 has a character for each of the 256 byte values, so the check needs no knowledge of
  // the table's own code page.
  std::unique_ptr<platform::Utf8Decoder> latin;
  platform::Utf8Decoder::open("ISO-8859-1", latin);
  RecordCells cells(source, *latin, CellOptions{});
  tables::PagesBehind behind(source.table, &cells);
  for (std::uint32_t recno = 1; recno <= source.table.record_count(); ++recno) {
    const std::string_view record = source.table.record(recno);
    // The first byte of a record is its deleted mark. A wrong one, such as a zero byte shown as
    // 00h, is reported and the fields are still checked.
    if (!record.empty() && record[0] != ' ' && record[0] != '*') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned char>(record[0]));
      r.line("record " + std::to_string(recno) + ": deleted mark " + hex + " is neither blank nor *");
    }
    cells.decode(record);
    for (const FieldProblem& p : cells.problems()) r.field_line(recno, p.field, p.what);
    behind.read(recno);
  }
  // The closing line goes straight to put_report_line(), as r.line() would count it as one more
  // problem.
  if (r.problems == 0)
    put_report_line(source.shown + ": no damage found in " + std::to_string(source.table.record_count()) +
                        " records",
                    out, form);
  else
    put_report_line(source.shown + ": damaged, " + std::to_string(r.problems) + " problem" +
                        (r.problems == 1 ? "" : "s"),
                    out, form);
  return r.problems;
}

}  // namespace tarsel::convert
