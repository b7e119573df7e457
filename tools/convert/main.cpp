// tarsel-convert: writes a dBASE-family table as the catalogue's columnar or
// delimited ASCII file (with the reports menu's code), as UTF-8 CSV, JSON
// Lines or a SQLite table, or reports what is damaged in it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/program_exit.h"
#include "platform/visible_text.h"
#include "services/report_output/control_blanks.h"
#include "services/report_output/conversion_line.h"
#include "services/report_output/report_file.h"
#include "tools/convert/convert_options.h"
#include "tools/convert/damage_summary.h"
#include "tools/convert/parallel_rows.h"
#include "tools/convert/record_cells.h"
#include "tools/convert/record_choice.h"
#include "tools/convert/source_table.h"
#include "tools/convert/sqlite_rows.h"
#include "tools/convert/stderr_reporter.h"
#include "tools/convert/table_check.h"
#include "tools/convert/table_schema.h"
#include "tools/convert/text_rows.h"

namespace {

using namespace tarsel;
using convert::Form;
using convert::Options;
using convert::SourceTable;

constexpr const char* kOperation = "CONVERT";
// Exit statuses: 1 when the conversion failed or found damage, 2 when the command line is at
// fault, including a field name the table does not have.
constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

using convert::say;

// The damage report shows control bytes visibly wherever it goes.
platform::VisibleForm report_form() { return platform::visible_form_for(platform::process_environment()); }

// Opens the output: standard output for "-"; a device or FIFO that the user
// names is written in place (-o /dev/null must not replace /dev/null); any
// other name gets a new file, written to a temporary name and renamed when
// complete. `terminal` tells whether the output is a terminal.
bool open_output(reports::ReportFile& file, const std::string& name, bool& terminal) {
  struct stat st {};
  terminal = false;
  // The test for "-" comes first, so that name is never looked up as a file. A regular file, or a
  // name that does not exist yet, falls through to create() below.
  if (name == "-" || (::stat(name.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))) {
    // Standard output is duplicated, so closing the descriptor handed to the file leaves the
    // process's own one open.
    const int fd = name == "-" ? ::dup(STDOUT_FILENO) : ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      say("cannot open " + name + ": " + std::strerror(errno));
      return false;
    }
    terminal = ::isatty(fd) == 1;
    file.use_descriptor(fd);
    return true;
  }
  const Status s = file.create(std::filesystem::absolute(name));
  if (s.ok()) return true;
  say("cannot create " + name + ": " + convert::create_failure_reason(name, s.code()));
  return false;
}

// Says what a damaged table kept from being written, and what was wrong in
// the values written; 1 (failed) when there was damage.
int report_damage(const Options& o, const SourceTable& s, const convert::ValueNotes& values,
                  const convert::RecordChoice& choice) {
  // The byte-exact forms have no way to write null, so the sentence names the blank values put
  // there instead.
  const convert::DamageSummary summary = convert::summarize_damage(
      s, values, choice.where_failures(), o.byte_exact() ? "blank values (0, 8 blanks, F)" : "null");
  for (const std::string& line : summary.damage) say(line);
  for (const std::string& line : summary.notes) say(line);
  // Notes are said but do not change the exit status; only damage does.
  return summary.damage.empty() ? 0 : kFailed;
}

// The lines of the columnar or delimited form, made on every core.
int write_ascii(const Options& o, const SourceTable& s, const convert::RecordChoice& choice) {
  // Without --output these forms go to a file with a fixed name, while the text forms go to
  // standard output.
  const std::string output =
      !o.output.empty() ? o.output
                        : std::string(o.form == Form::kColumnar ? reports::kColumnarName : reports::kDelimitedName);
  convert::StderrReporter reporter(o.table);
  reporter.set_output(output);
  reports::ReportFile file(reports::FailureSite{&reporter, kOperation, 2});
  bool terminal = false;
  if (!open_output(file, output, terminal)) return kFailed;
  const reports::ConversionLine line(s.table, o.ascii_form());
  // The size is worked out from the table and the line alone, with no regard to records left out,
  // so it is reserved only when neither library_only nor --where is set.
  if (o.form == Form::kColumnar && !o.library_only && o.where.empty())
    file.reserve(reports::columnar_file_bytes(s.table, line));
  const convert::RowsWritten written =
      convert::write_lines_in_parallel(s, line, choice.maker(), file, convert::machine_parallel_rows());
  // The DOS end-of-file character (Ctrl-Z) follows the last line, and only if a line was written:
  // a choice that keeps no record gives no mark.
  if (written.rows > 0) file.buffer() += '\x1A';
  file.close();
  if (written.notes.fields_blanked > 0)
    say(output + ": " + reports::blanked_fields_text(written.notes.fields_blanked));
  return report_damage(o, s, written.values, choice);
}

// The decoder of the table's texts: --encoding, else its language driver's
// code page, else code page 437.
std::unique_ptr<platform::Utf8Decoder> open_decoder(const Options& o, const SourceTable& s, std::string& name,
                                                    int& exit_code) {
  // `name` is handed back as well as the decoder, because the parallel text writer opens further
  // decoders by that name.
  name = o.encoding;
  if (name.empty()) {
    const std::uint8_t driver = s.table.header().language_driver;
    const int code_page = platform::code_page_of_language_driver(driver);
    // A driver byte of 0 falls back to code page 437 silently; only a nonzero byte that names no
    // known page is worth telling the user about.
    if (code_page == 0 && driver != 0)
      say(s.shown + ": its language-driver byte " + tables::version_byte_text(driver) +
          " names no code page known here, so its texts are read as code page 437 (--encoding chooses another)");
    name = platform::iconv_name_of_code_page(code_page ? code_page : 437);
  }
  std::unique_ptr<platform::Utf8Decoder> decoder;
  if (!platform::Utf8Decoder::open(name, decoder).ok()) {
    say(o.encoding.empty() ? "the table's code page " + name + " is not known here; name one with --encoding"
                           : "unknown encoding " + name);
    // The same failure has two exit statuses: a name typed after --encoding is a command-line
    // error (2), a page taken from the table is a failed conversion (1). The caller reads
    // exit_code only when it gets no decoder.
    exit_code = o.encoding.empty() ? kFailed : kBadCommandLine;
  }
  return decoder;
}

// What the CSV held that a spreadsheet program opening it acts on.
void say_spreadsheet_notes(const convert::RowNotes& notes, bool safe) {
  const auto count = [](std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
  };
  // Nothing is said about formula cells with --spreadsheet-safe, as they have been given their
  // leading '. NUL bytes are reported either way, since dropping them changes the data.
  if (notes.formula_cells > 0 && !safe)
    say(count(notes.formula_cells, " cell begins", " cells begin") +
        " with =, +, -, @, a tab or a CR, which spreadsheet programs take as a formula; "
        "--spreadsheet-safe writes a leading ' before them");
  if (notes.nul_bytes > 0)
    say(count(notes.nul_bytes, " NUL byte", " NUL bytes") +
        (safe ? " dropped from the cells" : " in the cells, written as they are; --spreadsheet-safe drops them"));
}

// The records of a text form, decoded and formatted on every core.
int write_text_rows(const Options& o, const SourceTable& s, const convert::RecordCells& cells,
                    const convert::RecordChoice& choice, const std::string& encoding) {
  convert::StderrReporter reporter(o.table);
  reporter.set_output(o.output);
  reports::ReportFile file(reports::FailureSite{&reporter, kOperation, 2});
  bool terminal = false;
  if (!open_output(file, o.output.empty() ? "-" : o.output, terminal)) return kFailed;
  convert::TextRowOptions text;
  text.form = o.form == Form::kCsv ? convert::TextForm::kCsv : convert::TextForm::kJsonLines;
  text.lf = o.lf;
  text.deleted_column = !o.skip_deleted;
  text.spreadsheet_safe = o.spreadsheet_safe;
  // Only a terminal gets the visible form of control bytes; for a file or a pipe the option stays
  // unset, so the output keeps the data's own bytes.
  if (terminal) text.terminal = platform::visible_form_for(platform::process_environment(), true);
  text.delimiter = o.delimiter;
  text.bom = o.bom;
  text.null_text = o.null_text;
  const convert::TextRows rows(text, cells.columns());
  // The header is made here and the rows by the row makers, which keep notes of their own. The
  // header's notes are held apart until both can be added up, so that a column name looking like a
  // formula is counted too.
  convert::RowNotes header_notes;
  // Must come before the rows are written, as it puts the header into the same file's buffer.
  rows.append_header(file.buffer(), header_notes);
  const convert::RowsWritten written = convert::write_rows_in_parallel(
      s, encoding, cells.options(), rows, choice.maker(), file, convert::machine_parallel_rows());
  // Stops before close() and before any summary, because the counts would cover only part of the
  // table.
  if (!written.complete) {
    say("cannot convert " + s.shown + ": out of memory");
    return kFailed;
  }
  file.close();
  if (o.form == Form::kCsv) {
    convert::RowNotes notes = written.notes;
    notes += header_notes;
    say_spreadsheet_notes(notes, o.spreadsheet_safe);
  }
  return report_damage(o, s, written.values, choice);
}

// The records as a table of a SQLite database, in one transaction.
int write_sqlite(const Options& o, const SourceTable& s, convert::RecordCells& cells,
                 const convert::RecordChoice& choice) {
  // The SQLite table is named after the file without its directory and extension: data/STOCK.DBF
  // gives STOCK.
  const std::string table = std::filesystem::path(o.table).stem().string();
  convert::SqliteRows sqlite(o.database, table, o.replace, !o.skip_deleted);
  Status status = sqlite.begin(cells.columns());
  convert::ValueNotes notes;
  // One test serves the whole loop, since this form runs on a single thread; the parallel writers
  // are given choice.maker() instead, to get one for each maker.
  const convert::KeepRecord keep = choice.keep();
  tables::PagesBehind behind(s.table, &cells);
  // Records are numbered from 1. The status is part of the condition, so the first row that SQLite
  // refuses ends the loop, and a failed begin() means that no record is read.
  for (std::uint32_t r = 1; status.ok() && r <= s.table.record_count(); ++r) {
    const std::string_view record = s.table.record(r);
    if (!keep(r, record)) continue;
    // The cells are reused for each record: decode() has to run before note() and row(), which
    // both read what it left there.
    cells.decode(record);
    notes.note(r, cells);
    status = sqlite.row(cells, tables::Table::deleted(record));
    behind.read(r);
  }
  // finish() is reached only when every row went in; after a failure the message is said and the
  // damage summary is left out.
  if (status.ok()) status = sqlite.finish();
  if (!status.ok()) {
    say(status.message());
    return kFailed;
  }
  return report_damage(o, s, notes, choice);
}

// --fields: the fields named, in their order, or nullopt (a command-line
// error) when one is not a field of the table.
std::optional<std::vector<int>> chosen_fields(const Options& o, const SourceTable& s) {
  // An empty list is a valid result, the one given when --fields was not used; nullopt alone means
  // an error. The list holds field indexes in the order typed, and a name given twice is entered
  // twice here.
  std::vector<int> fields;
  for (const std::string& name : o.fields) {
    const int field = s.table.field_index(name);
    if (field < 0) {
      say("--fields: " + s.shown + " has no field " + name);
      return std::nullopt;
    }
    fields.push_back(field);
  }
  return fields;
}

// deleted_column has to agree with what write_text_rows and write_sqlite pass on to their writers;
// all three take it from skip_deleted.
convert::CellOptions cell_options(const Options& o, std::vector<int> fields) {
  convert::CellOptions cells;
  cells.keep_blanks = o.keep_blanks;
  cells.memos = !o.no_memos;
  cells.deleted_column = !o.skip_deleted;
  cells.fields = std::move(fields);
  return cells;
}

// What the columns are: fields left out, names made unique, no fields at all.
void say_columns(const SourceTable& s, const convert::RecordCells& cells) {
  // A table without fields is still converted; the user is only told why the rows have no columns.
  if (s.table.fields().empty())
    say(s.shown + " has no fields: its " + std::to_string(s.table.record_count()) +
        " records are written without columns");
  for (int field : cells.left_out()) {
    const tables::DbfField& f = s.table.fields()[static_cast<std::size_t>(field)];
    say("field " + f.name + " (type " + std::string(1, f.letter()) + ") is left out");
  }
  if (!cells.renamed().empty())
    say("column names made unique (without regard to case, and beside _deleted): " +
        convert::renamed_text(cells.renamed()));
}

int write_schema(const Options& o, const SourceTable& s, const convert::RecordCells& cells) {
  // The form here tells only JSON from plain text; the schema flag has already brought control to
  // this method.
  const std::string text = o.form == Form::kJsonLines ? convert::schema_json(s, cells) : convert::schema_text(s, cells);
  convert::StderrReporter reporter(o.table);
  reporter.set_output(o.output);
  reports::ReportFile out(reports::FailureSite{&reporter, kOperation, 2});
  bool terminal = false;
  if (!open_output(out, o.output.empty() ? "-" : o.output, terminal)) return kFailed;
  // Field names come from the table and may hold control bytes, so a terminal gets them in visible
  // form while a file or a pipe gets the text unchanged.
  if (terminal)
    platform::append_visible(text, platform::visible_form_for(platform::process_environment(), true), out.buffer());
  else
    out.buffer() += text;
  out.close();
  return 0;
}

// Settles the columns and the encoding before any output is opened, so a wrong field name or
// encoding leaves an existing output file untouched.
int write_rows(const Options& o, const SourceTable& s, const convert::RecordChoice& choice) {
  const std::optional<std::vector<int>> fields = chosen_fields(o, s);
  if (!fields) return kBadCommandLine;
  int exit_code = 0;
  std::string encoding;
  const auto decoder = open_decoder(o, s, encoding, exit_code);
  if (!decoder) return exit_code;
  // The cells are built on the decoder, which is declared before them and so outlives them.
  convert::RecordCells cells(s, *decoder, cell_options(o, *fields));
  // The schema is returned ahead of say_columns, so its output comes without the messages about
  // columns left out or renamed.
  if (o.schema) return write_schema(o, s, cells);
  say_columns(s, cells);
  return o.form == Form::kSqlite ? write_sqlite(o, s, cells, choice) : write_text_rows(o, s, cells, choice, encoding);
}

// The order of the steps matters: --check is dealt with first, as it must report on tables that
// the other forms refuse; then the choice of records is opened, then the memo file is asked for,
// and only then does a writer start. Each refusal thus comes before any output exists.
int convert_table(const Options& o) {
  SourceTable source;
  std::string error;
  if (!convert::open_source(o.table, source, error)) {
    // For --check an unreadable header is a finding and not a failure to run, so it goes to
    // standard output like the rest of the report. The other forms say it as an error.
    if (o.form == Form::kCheck && !source.header_damage.empty()) {
      convert::report_unreadable_header(o.table, source.header_damage, stdout, report_form());
      return kFailed;
    }
    if (o.form == Form::kCheck && source.unsupported) {
      convert::put_report_line(error, stdout, report_form());
      return kFailed;
    }
    say(error);
    return kFailed;
  }
  // A result of 0 from check_table gives exit status 0; any other becomes 1 and is not passed on
  // as it is.
  if (o.form == Form::kCheck) return convert::check_table(source, stdout, report_form()) == 0 ? 0 : kFailed;
  convert::RecordChoice choice;
  convert::RecordChoice::Refusal refusal{};
  // A schema describes fields, not records, so no choice of records is opened for it.
  if (!o.schema && !choice.open(o, source, error, refusal)) {
    say(error);
    // The refusal tells whose fault it was: a command-line error gives 2, anything else 1.
    return refusal == convert::RecordChoice::Refusal::kCommandLine ? kBadCommandLine : kFailed;
  }
  // A missing memo file stops only the forms that would write memos. The byte-exact forms,
  // --no-memos and --schema go on without it.
  if (source.memo_missing && !o.without_memos() && !o.schema) {
    say("memo file " + source.memo_shown + " is missing (--no-memos converts the table without it)");
    return kFailed;
  }
  return o.byte_exact() ? write_ascii(o, source, choice) : write_rows(o, source, choice);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<Options> options = convert::parse_options(args, error);
  if (!options) {
    convert::say(error);
    std::fputs("Try 'tarsel-convert --help'\n", stderr);
    return kBadCommandLine;
  }
  // Help is looked at before the version and before the table is opened, so it works whatever
  // table is named.
  if (options->help) {
    std::fputs(convert::kUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::fputs("tarsel-convert " TARSEL_VERSION "\n", stdout);
    return 0;
  }
  // Exceptions from any step end here as exit status 1. ProgramExit has its own handler because
  // its message is already out; any other standard exception still has to be said.
  try {
    return convert_table(*options);
  } catch (const ProgramExit&) {
    return kFailed;  // the reporter has said why
  } catch (const std::exception& e) {
    say(e.what());
    return kFailed;
  }
}
