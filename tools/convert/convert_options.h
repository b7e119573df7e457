#pragma once
// The command line of tarsel-convert (kUsage shows it whole):
//   tarsel-convert TABLE.DBF FORM [OPTIONS]
//   tarsel-convert TABLE.DBF --schema [--jsonl]
// with FORM one of --columnar, --delimited, --csv, --jsonl, --sqlite FILE
// and --check.
#include <optional>
#include <string>
#include <vector>

#include "services/report_output/conversion_line.h"

namespace tarsel::convert {

// kSchemaText: --schema alone (with --jsonl, the form stays kJsonLines).
enum class Form { kColumnar, kDelimited, kCsv, kJsonLines, kSqlite, kCheck, kSchemaText };

struct Options {
  std::string table;
  Form form = Form::kColumnar;
  bool library_only = false;
  std::string output;  // "-" for standard output; empty: the form's default
  std::string database;  // --sqlite FILE
  std::string encoding;  // --encoding NAME: the code page of the table's texts, overriding its own
  bool lf = false;
  bool keep_blanks = false;
  bool skip_deleted = false;
  bool no_memos = false;
  bool replace = false;
  bool spreadsheet_safe = false;  // --spreadsheet-safe: CSV formula cells get a leading ', NUL bytes dropped
  bool schema = false;  // --schema: the field list instead of the records
  std::vector<std::string> fields;  // --fields A,B,C: the columns chosen, in this order
  std::string where;                // --where EXPR: the records for which it is true
  // CSV: --delimiter CHAR, --bom, --null TEXT (written for a null value).
  char delimiter = ',';
  bool bom = false;
  std::string null_text;
  bool help = false;
  bool version = false;

  bool byte_exact() const { return form == Form::kColumnar || form == Form::kDelimited; }
  // The form leaves memo fields out, so the table converts without its memo file.
  bool without_memos() const { return byte_exact() || no_memos; }
  reports::ConversionForm ascii_form() const {
    return form == Form::kColumnar ? reports::ConversionForm::kColumnar : reports::ConversionForm::kDelimited;
  }
};

// The options, or nullopt with `error` set for a command line that does not
// parse.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace tarsel::convert
