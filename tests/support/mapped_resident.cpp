/*
 * Adds up the Rss lines of the smaps entries that map one file, found by its canonical path.
 */
#include "tests/support/mapped_resident.h"

#include <cctype>
#include <fstream>
#include <string>

namespace tarsel::testing {

std::uint64_t mapped_resident_kb(const std::filesystem::path& file) {
  std::ifstream smaps("/proc/self/smaps");
  const std::string name = std::filesystem::canonical(file).string();
  std::uint64_t kb = 0;
  bool in_file = false;
  for (std::string line; std::getline(smaps, line);) {
    // An entry opens with a hex address range, so a dash comes before the first space;
    // `Anonymous:` also begins with a hex digit but has no dash.
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' '))
      in_file = line.size() >= name.size() && line.ends_with(name);
    else if (in_file && line.starts_with("Rss:"))
      kb += std::stoull(line.substr(4));
  }
  return kb;
}

}  // namespace tarsel::testing
