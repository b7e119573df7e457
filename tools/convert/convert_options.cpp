#include "tools/convert/convert_options.h"

#include <string_view>

namespace tarsel::convert {

const char* const kUsage =
    "usage: tarsel-convert TABLE.DBF FORM [OPTIONS]\n"
    "\n"
    "Reads a dBASE III (03h, 83h), dBASE IV (04h, 8Bh), FoxBASE+/FoxPro 2.x (F5h)\n"
    "or Visual FoxPro (30h, 31h, 32h) table, its memo file (.DBT or .FPT, found\n"
    "beside it whatever the case of its name) and writes it in one FORM:\n"
    "\n"
    "  --columnar      the catalogue's columnar ASCII file, byte for byte: one\n"
    "                  fixed-width line per record (default output DATABASE.COL)\n"
    "  --delimited     the catalogue's delimited ASCII file: comma-separated,\n"
    "                  character fields in double quotes (default DATABASE.DEL)\n"
    "                  Both leave memos out, include deleted records, end each\n"
    "                  line with CR LF and the file with 1Ah, in code page 437.\n"
    "  --csv           RFC 4180 CSV in UTF-8 with memo texts and a header row\n"
    "                  (default: standard output)\n"
    "  --jsonl         JSON Lines in UTF-8: one object per record, values typed\n"
    "                  (default: standard output)\n"
    "  --sqlite FILE   a table named after TABLE.DBF in the SQLite database FILE\n"
    "  --check         report on standard output what is damaged in the table and\n"
    "                  its memo file\n"
    "\n"
    "Options:\n"
    "  -o FILE         the output file; - is standard output\n"
    "  --all           every record (the default)\n"
    "  --library       only the records whose DISKNUM is not 0\n"
    "  --skip-deleted  leave deleted records out (--csv, --jsonl, --sqlite);\n"
    "                  otherwise they are written with the column _deleted true\n"
    "  --keep-blanks   keep the trailing blanks of character fields\n"
    "  --lf            end CSV lines with LF instead of CR LF\n"
    "  --spreadsheet-safe  a leading ' for CSV cells that begin with =, +, -, @,\n"
    "                  a tab or a CR and are no number (spreadsheet programs take\n"
    "                  them as formulas), and NUL bytes dropped from cells\n"
    "  --no-memos      leave memo fields out (the memo file is then not needed)\n"
    "  --encoding NAME the code page of the table's texts (an iconv name such as\n"
    "                  CP850 or CP1252); by default the one its language-driver\n"
    "                  byte names, else CP437\n"
    "  --replace       replace a table of the same name in the --sqlite database\n"
    "  --help          this text\n"
    "  --version       the program's version\n"
    "\n"
    "Exit status: 0 when the output was written (--check: no damage found), 1 when\n"
    "the table is missing, damaged or not supported or the output cannot be\n"
    "written (the reason goes to standard error; a damaged table is converted as\n"
    "far as it is whole and the number of records not read is said), 2 for a\n"
    "bad command line.\n";

namespace {

struct FormName {
  std::string_view option;
  Form form;
};

constexpr FormName kForms[] = {
    {"--columnar", Form::kColumnar}, {"--delimited", Form::kDelimited}, {"--csv", Form::kCsv},
    {"--jsonl", Form::kJsonLines},   {"--sqlite", Form::kSqlite},       {"--check", Form::kCheck},
};

struct Flag {
  std::string_view option;
  bool Options::*member;
};

constexpr Flag kFlags[] = {
    {"--lf", &Options::lf},
    {"--keep-blanks", &Options::keep_blanks},
    {"--skip-deleted", &Options::skip_deleted},
    {"--no-memos", &Options::no_memos},
    {"--replace", &Options::replace},
    {"--spreadsheet-safe", &Options::spreadsheet_safe},
};

std::optional<Form> form_of(std::string_view arg) {
  for (const auto& f : kForms)
    if (f.option == arg) return f.form;
  return std::nullopt;
}

bool Options::*flag_of(std::string_view arg) {
  for (const auto& f : kFlags)
    if (f.option == arg) return f.member;
  return nullptr;
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options options;
  bool form_given = false;
  const auto value_of = [&](std::size_t& i, const char* what) -> std::optional<std::string> {
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = args[i] + " needs " + what;
      return std::nullopt;
    }
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    } else if (arg == "--version") {
      options.version = true;
      return options;
    } else if (const std::optional<Form> form = form_of(arg)) {
      if (form_given && *form != options.form) {
        error = "choose one of --columnar, --delimited, --csv, --jsonl, --sqlite and --check";
        return std::nullopt;
      }
      options.form = *form;
      form_given = true;
      if (*form == Form::kSqlite) {
        const auto file = value_of(i, "a database file");
        if (!file) return std::nullopt;
        options.database = *file;
      }
    } else if (bool Options::*flag = flag_of(arg)) {
      options.*flag = true;
    } else if (arg == "--all" || arg == "--library") {
      options.library_only = arg == "--library";
    } else if (arg == "-o" || arg == "--output") {
      const auto file = value_of(i, "a file name");
      if (!file) return std::nullopt;
      options.output = *file;
    } else if (arg == "--encoding") {
      const auto name = value_of(i, "an encoding name");
      if (!name) return std::nullopt;
      options.encoding = *name;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return std::nullopt;
    } else if (options.table.empty()) {
      options.table = arg;
    } else {
      error = "more than one table given";
      return std::nullopt;
    }
  }
  if (options.table.empty())
    error = "no table given";
  else if (!form_given)
    error = "choose --columnar, --delimited, --csv, --jsonl, --sqlite FILE or --check";
  else if (!options.output.empty() && (options.form == Form::kSqlite || options.form == Form::kCheck))
    error = "-o is not used with --sqlite or --check";
  else if (options.spreadsheet_safe && options.form != Form::kCsv)
    error = "--spreadsheet-safe is used with --csv only";
  if (!error.empty()) return std::nullopt;
  return options;
}

}  // namespace tarsel::convert
