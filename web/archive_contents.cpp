/*
 * Finds a ZIP archive in a directory, lists its members and extracts one into memory by running an
 * external unzip program. Listing and extraction share one runner, which opens the archive itself,
 * gives the child a fresh directory and bounds its output and time. A name first becomes a path,
 * the path yields parsed members, and a chosen member's name is escaped before it goes back to the
 * program. Failures come back as nullopt, so an empty list means an archive without entries.
 */
#include "web/archive_contents.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <charconv>

#include "archive/safe_names.h"
#include "platform/bounded_child.h"
#include "services/tables/value.h"
#include "util/ascii.h"
#include "web/plain_file.h"

namespace tarsel::web {
namespace {

namespace fs = std::filesystem;

// A private directory for one run of the unpacking program, removed with
// whatever it holds when the run is over.
class RunDirectory {
 public:
  RunDirectory() {
    // mkdtemp overwrites the X's in place, so it needs this writable copy; if it fails, path_
    // stays empty and run_unzip gives up.
    std::string name = (fs::temp_directory_path() / "tarsel-web-XXXXXX").string();
    if (::mkdtemp(name.data())) path_ = name;
  }
  ~RunDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Names the descriptor run_unzip hands over, so the child reads the file already opened here
// instead of looking its path up again.
constexpr std::string_view kArchiveOnDescriptor = "/dev/fd/3";

std::optional<platform::BoundedOutput> run_unzip(const fs::path& unzip, const fs::path& archive,
                                                 std::vector<std::string> arguments, std::size_t limit,
                                                 std::chrono::milliseconds time) {
  // Both locals must outlive run_bounded: the child uses the descriptor and the directory until it
  // ends.
  PlainFile open(archive);
  RunDirectory directory;
  if (open.fd() < 0 || directory.path().empty()) return std::nullopt;
  platform::BoundedRun run;
  run.argv = {unzip.string()};
  run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
  run.directory = directory.path();
  run.descriptor_3 = open.fd();
  run.output_limit = limit;
  run.time_limit = time;
  return platform::run_bounded(run);
}

std::vector<std::string_view> words(std::string_view line, std::size_t count, std::string_view& rest) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (out.size() < count) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', at), line.size());
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  // Skips just one blank after the last word, so a name keeps its own inner and leading blanks;
  // with too few words the rest is empty.
  rest = at < line.size() ? line.substr(at + 1) : std::string_view();
  return out;
}

template <typename T>
std::optional<T> number(std::string_view text) {
  T n{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be digits that fit T: "12k" or an overflowing value gives nullopt.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// "20270102.044025"
tables::Date listing_date(std::string_view stamp) {
  // Only the first eight characters count, here 2027, 01 and 02; a malformed stamp gives a default
  // date and does not fail the listing.
  if (stamp.size() < 8) return {};
  const auto y = number<int>(stamp.substr(0, 4)), m = number<int>(stamp.substr(4, 2)),
             d = number<int>(stamp.substr(6, 2));
  if (!y || !m || !d) return {};
  return tables::Date::from_ymd(*y, *m, *d).value_or(tables::Date());
}

std::optional<std::size_t> counted_entries(std::string_view line) {
  constexpr std::string_view kCount = "number of entries: ";
  const auto at = line.find(kCount);
  if (at == std::string_view::npos) return std::nullopt;
  return number<std::size_t>(line.substr(at + kCount.size()));
}

}  // namespace

std::optional<std::vector<ArchiveMember>> parse_listing(std::string_view listing) {
  std::vector<ArchiveMember> members;
  std::optional<std::size_t> counted;
  std::size_t start = 0;
  // The header names the entries; that many lines follow it, then the totals.
  while (start < listing.size() && (!counted || members.size() < *counted)) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    const std::string_view line = listing.substr(start, end - start);
    start = end + 1;
    if (!counted) {
      counted = counted_entries(line);
      continue;
    }
    std::string_view name;
    // In "-rw-r--r-- 3.0 unx 1234 tx defN 20270102.044025 my file.txt" field 3 is the size 1234,
    // field 6 the stamp, and the name is "my file.txt".
    const auto fields = words(line, 7, name);
    const auto size = fields.size() == 7 ? number<std::uint64_t>(fields[3]) : std::nullopt;
    if (!size || name.empty()) return std::nullopt;
    members.push_back({std::string(name), *size, listing_date(fields[6]),
                       fields[0].starts_with('d') || name.ends_with('/')});
  }
  // A listing that ends early is refused rather than returned short.
  if (!counted || members.size() != *counted) return std::nullopt;
  return members;
}

std::string member_pattern(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // unzip matches member names as wildcard patterns, so "a[1].txt" is passed as "a\[1\].txt"; a
    // leading '-' would read as an option.
    if (c == '\\' || c == '*' || c == '?' || c == '[' || c == ']' || (c == '-' && i == 0)) out += '\\';
    out += c;
  }
  return out;
}

std::string download_name(std::string_view member_name) {
  while (member_name.ends_with('/')) member_name.remove_suffix(1);
  const auto slash = member_name.find_last_of('/');
  if (slash != std::string_view::npos) member_name.remove_prefix(slash + 1);
  std::string out;
  for (char c : member_name) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    out += kept ? c : '_';
  }
  // Names such as ".." are replaced too: "docs/my file.txt" gives "my_file.txt", "a/.." gives
  // "file".
  if (out.empty() || out.find_first_not_of('.') == std::string::npos) out = "file";
  return out;
}

std::optional<fs::path> ArchiveShelf::archive_of(std::string_view catname) const {
  std::string base(catname);
  base.erase(base.find_last_not_of(' ') + 1);
  if (base.empty() || !archive::is_plain_file_name(base)) return std::nullopt;
  for (const std::string& name : {util::upper_ascii(base) + ".ZIP", base + ".ZIP", base + ".zip"}) {
    const fs::path candidate = dir_ / name;
    struct stat st {};
    // lstat does not follow symbolic links, so a link fails the regular-file test.
    if (::lstat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::vector<ArchiveMember>> ArchiveShelf::list(const fs::path& archive) const {
  const auto out = run_unzip(unzip_, archive, {"-ZT", std::string(kArchiveOnDescriptor)},
                             limits_.listing_bytes, limits_.time);
  if (!out || out->cut || out->timed_out) return std::nullopt;
  // An archive without entries ends with status 1, told apart from other warnings by its message.
  if (out->status == 1 && out->output.find("Empty zipfile") != std::string::npos)
    return std::vector<ArchiveMember>();
  if (out->status != 0) return std::nullopt;
  return parse_listing(out->output);
}

std::optional<std::string> ArchiveShelf::member(const fs::path& archive, const ArchiveMember& m,
                                                std::size_t limit, bool& cut) const {
  if (m.directory) return std::nullopt;
  const auto out =
      run_unzip(unzip_, archive, {"-p", std::string(kArchiveOnDescriptor), member_pattern(m.name)}, limit,
                limits_.time);
  if (!out || out->timed_out) return std::nullopt;
  cut = out->cut;
  // Output that was cut at the limit is returned whatever the status; otherwise a nonzero status
  // is a failure.
  if (!cut && out->status != 0) return std::nullopt;
  return out->output;
}

}  // namespace tarsel::web
