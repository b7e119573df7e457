/*
 * Finds the names beside the target that have the form of its temporaries, then unlinks those that
 * are regular files. The directory is listed to the end before the first unlink, so the listing
 * does not change under the iterator. A file that cannot be removed is simply not counted.
 */
#include "platform/left_temporaries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarsel::platform {
namespace {

constexpr std::size_t kRandomCharacters = 6;

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// For a.txt the entry must be 1 + 5 + 1 + 6 = 13 characters long. The length is compared first,
// which keeps the indexing in range; the last six characters may be anything.
bool names_a_temporary_of(std::string_view entry, std::string_view file) {
  const std::size_t prefix = 1 + file.size() + 1;
  return entry.size() == prefix + kRandomCharacters && entry.front() == '.' && entry[prefix - 1] == '.' &&
         same_ignoring_case(entry.substr(1, file.size()), file);
}

}  // namespace

int remove_left_temporaries(const std::filesystem::path& target) {
  const std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
  const std::string file = target.filename().string();
  std::error_code ec;
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (names_a_temporary_of(entry.path().filename().string(), file)) found.push_back(entry.path());
  int removed = 0;
  for (const auto& path : found) {
    struct stat st {};
    // lstat looks at a link itself, so a link to a regular file stays.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace tarsel::platform
