/*
 * Keeps a list of write failures to inject and decides at each write whether one strikes. Rules
 * are added one by one or read from environment text, and before_write counts them down in list
 * order. Methods that touch the list take the lock themselves, and the mutex is not recursive, so
 * none may call another of them while holding it.
 */
#include "platform/file_faults.h"
#include "util/ascii.h"

#include <cerrno>
#include <charconv>

namespace tarsel::platform {

namespace {

std::optional<int> error_named(std::string_view name) {
  if (name == "ENOSPC") return ENOSPC;
  if (name == "EIO") return EIO;
  return std::nullopt;
}

// Empty pieces are kept and there is at least one: "EIO,,3" gives "EIO", "" and "3". The pieces
// point into the caller's text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto cut = s.find(sep);
    out.push_back(s.substr(0, cut));
    if (cut == std::string_view::npos) return out;
    s.remove_prefix(cut + 1);
  }
}

}  // namespace

FileFaults& FileFaults::operator=(const FileFaults& other) {
  if (this == &other) return *this;
  // The copy is made under the other object's lock before this one is taken. The two are never
  // held together, so crosswise assignments cannot deadlock.
  std::vector<Rule> rules = other.rules();
  const std::lock_guard lock(mutex_);
  rules_ = std::move(rules);
  return *this;
}

std::vector<FileFaults::Rule> FileFaults::rules() const {
  const std::lock_guard lock(mutex_);
  return rules_;
}

void FileFaults::clear() {
  const std::lock_guard lock(mutex_);
  rules_.clear();
}

bool FileFaults::any() const {
  const std::lock_guard lock(mutex_);
  return !rules_.empty();
}

void FileFaults::fail_writes(int error, std::string name, long writes_before_failure) {
  const std::lock_guard lock(mutex_);
  // A negative count would never meet the test for exactly 0 in before_write, so it is raised to
  // 0.
  rules_.push_back(
      {error, util::upper_ascii(name.empty() ? "*" : name), writes_before_failure < 0 ? 0 : writes_before_failure});
}

bool FileFaults::names(const Rule& rule, const std::filesystem::path& target) {
  if (rule.name == "*") return true;
  for (const auto& part : target)
    if (util::upper_ascii(part.string()) == rule.name) return true;
  return false;
}

int FileFaults::before_write(const std::filesystem::path& target, bool grows_file) {
  const std::lock_guard lock(mutex_);
  for (Rule& rule : rules_) {
    if (!names(rule, target)) continue;
    // A skipped write does not use up the rule's count.
    if (rule.error == ENOSPC && !grows_file) continue;
    if (rule.writes_before_failure == 0) return rule.error;
    // With a count of 3, three matching writes pass and the fourth fails; the count then stays at
    // 0.
    --rule.writes_before_failure;
  }
  return 0;
}

std::string FileFaults::to_environment_value() const {
  std::string out;
  for (const Rule& rule : rules()) {
    if (!out.empty()) out += ';';
    out += rule.error == ENOSPC ? "ENOSPC" : "EIO";
    out += ',' + rule.name + ',' + std::to_string(rule.writes_before_failure);
  }
  return out;
}

std::optional<FileFaults> FileFaults::from_environment_value(std::string_view value) {
  FileFaults faults;
  if (value.empty()) return faults;
  for (std::string_view text : split(value, ';')) {
    const auto parts = split(text, ',');
    if (parts.size() > 3) return std::nullopt;
    const auto error = error_named(util::upper_ascii(parts[0]));
    if (!error) return std::nullopt;
    const std::string name = parts.size() > 1 && !parts[1].empty() ? std::string(parts[1]) : "*";
    long count = 0;
    if (parts.size() > 2) {
      const auto n = parts[2];
      const auto r = std::from_chars(n.data(), n.data() + n.size(), count);
      // The end pointer check refuses trailing text such as "3x", which from_chars alone would
      // accept as 3.
      if (r.ec != std::errc() || r.ptr != n.data() + n.size() || count < 0) return std::nullopt;
    }
    faults.fail_writes(*error, name, count);
  }
  return faults;
}

}  // namespace tarsel::platform
