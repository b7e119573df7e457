#include "archive/archive_commands.h"

#include "archive/command_runner.h"
#include "archive/safe_names.h"
#include "services/tables/memory.h"
#include "services/expr/substitute.h"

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
  auto command = [&](std::string_view program_dir) {
    return expand("&unzip. &zipfile. -o >nul",
                  {{"UNZIP", archive::quoted(std::string(program_dir) + "\\unzip")}, {"ZIPFILE", archive::quoted(zipfile)}});
  };
  std::string full = command(exedir);
  if (fits_command_processor(full)) return full;
  // The command processor takes no more than this, and a cut command would
  // unpack nothing (or send its messages into a stray file). The unpacking
  // runs in the work directory right below the program directory, so a
  // long program directory is named from there instead.
  return command("..");
}

std::string copy_command(std::string_view source, std::string_view target) {
  return expand("copy &zipfiles. &zipfiled.", {{"ZIPFILES", archive::quoted(source)}, {"ZIPFILED", archive::quoted(target)}});
}

}  // namespace tarsel::archive
