#include "tools/convert/convert_options.h"

namespace tarsel::convert {

const char* const kUsage =
    "usage: tarsel-convert TABLE.DBF --columnar|--delimited [--all|--library] [-o FILE]\n"
    "\n"
    "Writes a dBASE III table (with or without its memo file) as the catalogue's\n"
    "ASCII conversions do: --columnar one fixed-width line per record, --delimited\n"
    "comma-separated with character fields in double quotes. Memo fields are left\n"
    "out; deleted records are included; each line ends with CR LF and the file\n"
    "with one byte 1Ah (no record written: an empty file).\n"
    "\n"
    "  --all       every record (the default)\n"
    "  --library   only the records whose DISKNUM is not 0\n"
    "  -o FILE     the output file (default DATABASE.COL or DATABASE.DEL here)\n"
    "  --help      this text\n"
    "\n"
    "Exit status: 0 when the file was written, 1 on any failure, 2 for a bad command line.\n";

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options options;
  bool form_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    } else if (arg == "--columnar" || arg == "--delimited") {
      const auto form =
          arg == "--columnar" ? reports::ConversionForm::kColumnar : reports::ConversionForm::kDelimited;
      if (form_given && form != options.form) {
        error = "choose one of --columnar and --delimited";
        return std::nullopt;
      }
      options.form = form;
      form_given = true;
    } else if (arg == "--all" || arg == "--library") {
      options.library_only = arg == "--library";
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "-o needs a file name";
        return std::nullopt;
      }
      options.output = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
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
    error = "choose --columnar or --delimited";
  if (!error.empty()) return std::nullopt;
  return options;
}

}  // namespace tarsel::convert
