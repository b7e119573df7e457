/*
 * Tests a directory by trying to create a file in it. The probe's name is built first, and the
 * error code is read straight after the create, before the close and the removal can affect it.
 */
#include "archive/isdir.h"

namespace tarsel::archive {

std::string probe_file_name(std::string_view pathname) {
  const std::string joined = std::string(pathname) + "\\deleteme.!!!";
  std::string out;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    out += joined[i];
    // Skips the second backslash of a pair: "C:\" gives "C:\deleteme.!!!", while three in a row
    // leave two.
    if (joined[i] == '\\' && i + 1 < joined.size() && joined[i + 1] == '\\') ++i;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const auto last = out.find_last_not_of(' ');
  return out.substr(first, last - first + 1);
}

bool ISDIR(Context& ctx, std::string_view pathname) {
  const std::string file = probe_file_name(pathname);
  const int handle = ctx.files.create(file);
  const int error = ctx.files.last_error();
  ctx.files.close(handle);
  if (ctx.files.exists(file)) ctx.files.remove(file);
  return error == 0;
}

}  // namespace tarsel::archive
