#pragma once
// The command line of tarsel-convert:
//   tarsel-convert TABLE.DBF --columnar|--delimited [--all|--library] [-o FILE]
#include <optional>
#include <string>
#include <vector>

#include "reports/conversion_line.h"

namespace tarsel::convert {

struct Options {
  std::string table;
  reports::ConversionForm form = reports::ConversionForm::kColumnar;
  bool library_only = false;
  std::string output;  // empty: DATABASE.COL or DATABASE.DEL in the current directory
  bool help = false;
};

// The options, or nullopt with `error` set for a command line that does not
// parse.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace tarsel::convert
