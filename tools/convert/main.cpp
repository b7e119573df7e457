// tarsel-convert: writes any dBASE III table as the columnar or delimited
// ASCII file of the catalogue's reports menu, with the same code.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/program_exit.h"
#include "reports/ascii_conversion.h"
#include "services/tables/database.h"
#include "tools/convert/convert_options.h"
#include "tools/convert/stderr_reporter.h"

namespace {

using namespace tarsel;

constexpr const char* kOperation = "CONVERT";

int convert_table(const convert::Options& options) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path table = fs::absolute(options.table, ec);
  // C: is the host's root, so every host path has a DOS form.
  platform::Drives drives = platform::Drives::from_environment({}, fs::current_path());
  const std::optional<std::string> dos = drives.to_dos(table);
  if (ec || !dos) {
    std::fprintf(stderr, "tarsel-convert: cannot use the path %s\n", options.table.c_str());
    return 1;
  }
  convert::StderrReporter reporter(options.table);
  tables::Database db(drives, &reporter);
  db.set_exact(false);
  db.set_caller(kOperation, 1);
  db.use(*dos);
  if (options.library_only) {
    if (db.area().table().field_index("DISKNUM") < 0) {
      std::fprintf(stderr, "tarsel-convert: --library needs a DISKNUM field, and %s has none\n",
                   options.table.c_str());
      return 1;
    }
    db.set_filter("disknum<>0");
  }
  const std::string output = !options.output.empty() ? options.output
                             : options.form == reports::ConversionForm::kColumnar
                                 ? std::string(reports::kColumnarName)
                                 : std::string(reports::kDelimitedName);
  reporter.set_output(output);
  const fs::path host = fs::absolute(output, ec);
  const reports::CreatePath path = [&host]() -> std::optional<fs::path> {
    if (!fs::is_directory(host.parent_path())) return std::nullopt;
    return host;
  };
  db.set_caller(kOperation, 2);
  reports::write_conversion(db, options.form, output, path, reports::FailureSite{&reporter, kOperation, 2});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<tarsel::convert::Options> options = tarsel::convert::parse_options(args, error);
  if (!options) {
    std::fprintf(stderr, "tarsel-convert: %s\n%s", error.c_str(), tarsel::convert::kUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(tarsel::convert::kUsage, stdout);
    return 0;
  }
  try {
    return convert_table(*options);
  } catch (const tarsel::ProgramExit&) {
    return 1;  // the reporter has said why
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarsel-convert: %s\n", e.what());
    return 1;
  }
}
