/*
 * Turns the command line into Options, or into an error text and no value. parse_options looks
 * each argument up among the forms, then the options with a value, then the flags; what remains is
 * --all, --library, an unknown option or the table's name. Options that exclude each other are
 * checked by misplaced_option after the whole line is read, so their order does not matter.
 */
#include "tools/convert/convert_options.h"

#include <string_view>

namespace tarsel::convert {

// Nothing builds this text from the tables below, so an option added there has to be described
// here too.
const char* const kUsage =
    "usage: tarsel-convert TABLE.DBF FORM [OPTIONS]\n"
    "       tarsel-convert TABLE.DBF --schema [--jsonl]\n"
    "\n"
    "Reads a dBASE II/FoxBASE (02h), dBASE III (03h, 83h), dBASE IV (04h, 8Bh),\n"
    "dBASE 7 (8Ch, 04h), FoxBASE+/FoxPro 2.x (F5h) or Visual FoxPro (30h, 31h,\n"
    "32h) table, its memo file (.DBT or .FPT, found beside it whatever the case\n"
    "of its name) and writes it in one FORM:\n"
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
    "  --schema        the table's field list (name, type, length, decimals and\n"
    "                  the column type in SQLite and JSON) as text, or as JSON\n"
    "                  with --jsonl, instead of its records\n"
    "\n"
    "Options:\n"
    "  -o FILE, --output FILE\n"
    "                  the output file; - is standard output\n"
    "  --all           every record (the default)\n"
    "  --library       only the records whose DISKNUM is not 0\n"
    "  --where EXPR    only the records for which the dBASE expression EXPR is\n"
    "                  true, e.g. 'DISKNUM <> 0 .AND. \"GAME\" $ UPPER(NAME)'\n"
    "  --fields A,B,C  only these fields, in this order (names without regard\n"
    "                  to case)\n"
    "  --skip-deleted  leave deleted records out (--csv, --jsonl, --sqlite);\n"
    "                  otherwise they are written with the column _deleted true\n"
    "  --keep-blanks   keep the trailing blanks of character fields\n"
    "  --lf            end CSV lines with LF instead of CR LF\n"
    "  --spreadsheet-safe\n"
    "                  a leading ' for CSV cells that begin with =, +, -, @,\n"
    "                  a tab or a CR and are no number (spreadsheet programs take\n"
    "                  them as formulas), and NUL bytes dropped from cells\n"
    "  --delimiter C   separate CSV values with C instead of a comma (tab: a tab)\n"
    "  --bom           begin the CSV with a UTF-8 byte order mark\n"
    "  --null TEXT     write TEXT for a null value in the CSV (such as \\N), so\n"
    "                  that null and an empty text differ; a text equal to TEXT\n"
    "                  is quoted\n"
    "  --no-memos      leave memo fields out (the memo file is then not needed)\n"
    "  --encoding NAME the code page of the table's texts (an iconv name such as\n"
    "                  CP850 or CP1252); by default the one its language-driver\n"
    "                  byte names, else CP437\n"
    "  --replace       replace a table of the same name in the --sqlite database\n"
    "  -h, --help      this text\n"
    "  --version       the program's version\n"
    "\n"
    "Exit status: 0 when the output was written (--check: no damage found), 1 when\n"
    "the table is missing, damaged or not supported or the output cannot be\n"
    "written (the reason goes to standard error; a damaged table is converted as\n"
    "far as it is whole and what could not be read is said, as are a record\n"
    "count that is too small and values not in dBASE form, written as null), 2\n"
    "for a bad command line (an unknown field of --fields, a bad --where).\n";

namespace {

struct FormName {
  std::string_view option;
  Form form;
};

// --sqlite stands here for its form and again in kValued for its file name. --schema is a flag
// instead, so that it can go together with --jsonl.
constexpr FormName kForms[] = {
    {"--columnar", Form::kColumnar}, {"--delimited", Form::kDelimited}, {"--csv", Form::kCsv},
    {"--jsonl", Form::kJsonLines},   {"--sqlite", Form::kSqlite},       {"--check", Form::kCheck},
};

struct Flag {
  std::string_view option;
  // A pointer to member lets one assignment in parse_options set whichever flag was named.
  bool Options::*member;
};

constexpr Flag kFlags[] = {
    {"--lf", &Options::lf},
    {"--keep-blanks", &Options::keep_blanks},
    {"--skip-deleted", &Options::skip_deleted},
    {"--no-memos", &Options::no_memos},
    {"--replace", &Options::replace},
    {"--spreadsheet-safe", &Options::spreadsheet_safe},
    {"--bom", &Options::bom},
    {"--schema", &Options::schema},
};

std::optional<Form> form_of(std::string_view arg) {
  for (const auto& f : kForms)
    if (f.option == arg) return f.form;
  return std::nullopt;
}

// Null means no such flag; a pointer to a real member never compares equal to null, not even for
// the first one.
bool Options::*flag_of(std::string_view arg) {
  for (const auto& f : kFlags)
    if (f.option == arg) return f.member;
  return nullptr;
}

// --delimiter: one ASCII character other than a quote, CR and LF; "tab"
// and "\t" name the tab.
bool set_delimiter(Options& o, const std::string& value, std::string& error) {
  const std::string text = value == "tab" || value == "\\t" ? "\t" : value;
  // A text of the wrong length becomes 0 and is refused together with NUL. The cast keeps bytes
  // from 80h up from turning negative where char is signed, which would slip past the range check.
  const auto c = text.size() == 1 ? static_cast<unsigned char>(text[0]) : 0;
  if (c == 0 || c >= 0x80 || c == '"' || c == '\r' || c == '\n') {
    error = "--delimiter needs one ASCII character other than a double quote, CR and LF (or tab)";
    return false;
  }
  o.delimiter = static_cast<char>(c);
  return true;
}

// --fields A,B,C: the names, none of them empty.
bool set_fields(Options& o, const std::string& value, std::string& error) {
  // A second --fields replaces the first list instead of adding to it.
  o.fields.clear();
  for (std::size_t from = 0;;) {
    const std::size_t comma = value.find(',', from);
    // For "A,B" the first pass takes A and moves to 2, the second finds no comma and takes B to
    // the end. "A," leaves an empty name at the end, which is an error.
    const std::string name = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (name.empty()) {
      error = "--fields needs field names separated by commas, not \"" + value + "\"";
      return false;
    }
    o.fields.push_back(name);
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

// One setter is made for each text member, so that its address fits Valued::set; the unnamed error
// parameter is there only for that signature. A repeated option overwrites the earlier value.
template <std::string Options::*member>
bool set_text(Options& o, const std::string& value, std::string&) {
  o.*member = value;
  return true;
}

// An option followed by its value.
struct Valued {
  std::string_view option;
  const char* what;   // "needs ..."
  bool may_be_empty;  // --null "" is a value
  bool (*set)(Options&, const std::string& value, std::string& error);
};

constexpr Valued kValued[] = {
    {"--sqlite", "a database file", false, &set_text<&Options::database>},
    {"-o", "a file name", false, &set_text<&Options::output>},
    {"--output", "a file name", false, &set_text<&Options::output>},
    {"--encoding", "an encoding name", false, &set_text<&Options::encoding>},
    {"--where", "an expression", false, &set_text<&Options::where>},
    {"--fields", "a list of field names", false, &set_fields},
    {"--delimiter", "a character", false, &set_delimiter},
    {"--null", "a text", true, &set_text<&Options::null_text>},
};

// Points into the constant table, so the result stays valid; null when the argument takes no
// value.
const Valued* valued_of(std::string_view arg) {
  for (const auto& v : kValued)
    if (v.option == arg) return &v;
  return nullptr;
}

// The checks of options that belong to some forms only.
std::string misplaced_option(const Options& o, bool csv_options) {
  // Only the first conflict found is reported, and an empty text means there is none.
  if (!o.output.empty() && (o.form == Form::kSqlite || o.form == Form::kCheck))
    return "-o is not used with --sqlite or --check";
  // csv_options records that such an option was given, whatever its value, so even --null "" is
  // refused with --jsonl.
  if (csv_options && (o.form != Form::kCsv || o.schema)) return "--delimiter, --bom and --null belong to --csv";
  if (o.spreadsheet_safe && (o.form != Form::kCsv || o.schema)) return "--spreadsheet-safe is used with --csv only";
  if (o.schema && o.form != Form::kJsonLines && o.form != Form::kSchemaText)
    return "--schema is written as text, or as JSON with --jsonl, and with no other form";
  if (o.byte_exact() && !o.fields.empty())
    return "--fields is not used with --columnar and --delimited, which write every field as the catalogue's do";
  if (o.form == Form::kCheck && (!o.fields.empty() || !o.where.empty()))
    return "--check reads every record and field: --fields and --where are not used with it";
  return "";
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options options;
  // Tells a form the user chose from the one Options starts with.
  bool form_given = false;
  bool csv_options = false;
  // The value after args[i], set through `valued`.
  const auto take_value = [&](std::size_t& i, const Valued& valued) {
    // The value may look like an option: "-o -" names standard output, and "-o --bom" takes --bom
    // as the file name. Only --null accepts an empty text, but it too needs an argument after it.
    if (i + 1 >= args.size() || (args[i + 1].empty() && !valued.may_be_empty)) {
      error = args[i] + " needs " + valued.what;
      return false;
    }
    // i is the caller's loop index; moving it on keeps the value from being read again as an
    // argument.
    return valued.set(options, args[++i], error);
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      // Returns before the final checks, so help needs neither a table nor a form. An error
      // earlier on the line still comes first.
      return options;
    } else if (arg == "--version") {
      options.version = true;
      return options;
    } else if (const std::optional<Form> form = form_of(arg)) {
      // Repeating the same form is allowed; only a different second one is an error.
      if (form_given && *form != options.form) {
        error = "choose one of --columnar, --delimited, --csv, --jsonl, --sqlite and --check";
        return std::nullopt;
      }
      options.form = *form;
      form_given = true;
      // form_of matches --sqlite before valued_of is asked, so its file name has to be taken here.
      // The dereference relies on --sqlite having its entry in kValued.
      if (*form == Form::kSqlite && !take_value(i, *valued_of(arg))) return std::nullopt;
    } else if (const Valued* valued = valued_of(arg)) {
      if (!take_value(i, *valued)) return std::nullopt;
      csv_options = csv_options || arg == "--delimiter" || arg == "--null";
    } else if (bool Options::*flag = flag_of(arg)) {
      options.*flag = true;
      csv_options = csv_options || arg == "--bom";
    } else if (arg == "--all" || arg == "--library") {
      // The later of --all and --library decides.
      options.library_only = arg == "--library";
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
  // With --jsonl the form stays kJsonLines and the schema flag alone marks the request.
  if (options.schema && !form_given) options.form = Form::kSchemaText;
  if (options.table.empty())
    error = "no table given";
  else if (!form_given && !options.schema)
    error = "choose --columnar, --delimited, --csv, --jsonl, --sqlite FILE, --check or --schema";
  else
    error = misplaced_option(options, csv_options);
  // Each branch above assigns error, misplaced_option with an empty text when all is well, so
  // nothing the caller left in it can fail the parse here.
  if (!error.empty()) return std::nullopt;
  return options;
}

}  // namespace tarsel::convert
