#include "archive/archive_commands.h"

#include "archive/safe_names.h"
#include "services/tables/memory.h"
#include "services/tables/substitute.h"

namespace tarsel::archive {
namespace {

// Text substitution over a memory of the command's own values only.
std::string expand(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
  tables::Memory memory;
  for (const auto& [name, text] : values) memory.set(name, tables::Value::text(text));
  return tables::substitute(pattern, memory);
}

}  // namespace

std::string unzip_command(std::string_view exedir, std::string_view zipfile) {
  return expand("&unzip. &zipfile. -o >nul",
                {{"UNZIP", quoted(std::string(exedir) + "\\unzip")}, {"ZIPFILE", quoted(zipfile)}});
}

std::string copy_command(std::string_view source, std::string_view target) {
  return expand("copy &zipfiles. &zipfiled.", {{"ZIPFILES", quoted(source)}, {"ZIPFILED", quoted(target)}});
}

}  // namespace tarsel::archive
