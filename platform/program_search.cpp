#include "platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::platform {

namespace fs = std::filesystem;

namespace {

bool executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> find_on_path(std::string_view name, const std::optional<std::string>& path_list) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const std::string_view list = path_list ? std::string_view(*path_list) : kDefaultSearchPath;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view dir = list.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') {
      const fs::path candidate = fs::path(dir) / name;
      if (executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace tarsel::platform
