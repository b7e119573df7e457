/*
 * Translates between DOS paths and host paths over a table of 26 drives, each with an optional
 * host root and a current directory in DOS form. A DOS path is first parsed into a drive and plain
 * components, then matched name by name against the disk, and the matched names are joined below
 * the drive's root. The way back picks the deepest drive root that contains the host path.
 * Changing directory stores the matched names, so later relative paths start from the spelling on
 * disk. The whole table can be written to a string and rebuilt from it in another process.
 */
#include "platform/drives.h"
#include "util/ascii.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace tarsel::platform {
namespace fs = std::filesystem;

namespace {

constexpr int kDriveCount = 26;


bool is_separator(char c) { return c == '\\' || c == '/'; }

int drive_of_letter(char c) {
  c = util::upper_ascii(c);
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

// Runs of separators and those at either end yield no empty components: "\A\\B\" gives A and B.
// The loop goes one past the end so that the last component is closed like the others.
std::vector<std::string> split_components(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      if (i > start) out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::string join_dos(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

bool entry_exists(const fs::path& p) {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as an entry,
  // and its name is taken.
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The host name of `name` inside `dir`: the exact name when it exists, else
// the first in byte order of the names that match without regard to case.
std::optional<std::string> match_component(const fs::path& dir, const std::string& name) {
  // Trying the exact name first spares a directory scan and lets a caller reach either of two
  // names that differ only in case.
  if (entry_exists(dir / name)) return name;
  std::optional<std::string> best;
  std::error_code ec;
  // A directory can list its entries in any order, so the smallest name is kept to make the choice
  // stable: with "Data" and "DATA" on disk, "data" finds "DATA". A directory that cannot be opened
  // gives no match.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (util::iequals_ascii(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
  }
  return best;
}

// DOS components after "." and ".." are applied; ".." at the root stays there.
void apply_component(std::vector<std::string>& parts, const std::string& comp) {
  if (comp == ".") return;
  if (comp == "..") {
    if (!parts.empty()) parts.pop_back();
    return;
  }
  parts.push_back(comp);
}

// Environment values carry paths, which may hold any byte but NUL.
std::string escape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    // Escapes the separators of the environment value and '%' itself, so that splitting at ';' and
    // ',' never cuts a path. A blank becomes %20. The backslash is left as it is.
    if (c == '%' || c == ';' || c == ',' || c == '=' || c < 0x21 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both hex digits must lie inside the text: a value ending in "%4" is refused.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Works on the text of the path only: ".." is removed without looking at the disk, and symbolic
// links are not resolved. A relative path is taken from the process's working directory.
fs::path normal_absolute(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  abs = abs.lexically_normal();
  // "/a/b/" normalises to "/a/b/" with an empty filename; drop it.
  if (abs.has_relative_path() && abs.filename().empty()) abs = abs.parent_path();
  return abs;
}

// The components of `host` below `root`, or nullopt when it is not below
// it, or when a component holds a backslash: a DOS path cannot express
// that name, and written into one it would be split there and its ".."
// applied, naming another place.
std::optional<std::vector<std::string>> relative_components(const fs::path& root, const fs::path& host) {
  auto r = root.begin(), h = host.begin();
  for (; r != root.end(); ++r, ++h) {
    if (r->empty()) continue;
    // Compares whole components, so /srv/database is not below /srv/data.
    if (h == host.end() || *r != *h) return std::nullopt;
  }
  std::vector<std::string> out;
  for (; h != host.end(); ++h) {
    if (h->empty() || *h == "/") continue;
    if (h->string().find('\\') != std::string::npos) return std::nullopt;
    out.push_back(h->string());
  }
  return out;
}

}  // namespace

EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

Drives Drives::from_environment(const EnvLookup& env, const fs::path& host_cwd) {
  Drives d;
  // C: gets its default before the loop, so that TARSEL_DRIVE_C can still replace it. An unset or
  // empty variable leaves a drive as it was.
  d.drives_[2].root = fs::path("/");
  for (int i = 0; i < kDriveCount; ++i) {
    std::string name = "TARSEL_DRIVE_";
    name += static_cast<char>('A' + i);
    auto value = env ? env(name) : std::nullopt;
    if (value && !value->empty()) d.drives_[i].root = normal_absolute(*value);
  }
  const fs::path cwd = normal_absolute(host_cwd);
  // A working directory that no drive can name (its path holds a
  // backslash) becomes the root of a drive of its own.
  if (!d.to_dos(cwd)) d.map_free_drive(cwd);
  // Must come after all mapping, since it compares the roots of all drives.
  d.place_working_directory(cwd);
  return d;
}

void Drives::place_working_directory(const fs::path& cwd) {
  std::size_t best_depth = 0;
  int best = -1;
  for (int i = 0; i < kDriveCount; ++i) {
    if (!drives_[i].root) continue;
    auto rel = relative_components(*drives_[i].root, cwd);
    if (!rel) continue;
    // Every drive that contains the directory gets it as its own current directory, not just the
    // one chosen. With D: on /srv and the host in /srv/data, C: stands in srv\data and D: in data.
    drives_[i].cwd = join_dos(*rel);
    const std::size_t depth = std::distance(drives_[i].root->begin(), drives_[i].root->end());
    // The deepest root wins, as it gives the shortest DOS path: /srv counts two components against
    // one for "/". Between equal depths C: is preferred, otherwise the lowest letter.
    if (best < 0 || depth > best_depth || (depth == best_depth && i == 2)) {
      best = i;
      best_depth = depth;
    }
  }
  if (best >= 0) current_ = best;
}

int Drives::current_drive() const { return current_; }

void Drives::select_drive(int drive) {
  if (drive_exists(drive)) current_ = drive;
}

bool Drives::drive_exists(int drive) const {
  return drive >= 0 && drive < kDriveCount && drives_[drive].root.has_value();
}

std::optional<fs::path> Drives::drive_root(int drive) const {
  if (!drive_exists(drive)) return std::nullopt;
  return drives_[drive].root;
}

std::string Drives::current_directory(int drive) const {
  if (drive < 0) drive = current_;
  if (!drive_exists(drive)) return "";
  return drives_[drive].cwd;
}

std::optional<Drives::DosPath> Drives::parse(std::string_view dos_path) const {
  // Host calls end a path at its first NUL, so a name holding one would reach a different file
  // than the one checked.
  if (dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  DosPath out;
  out.drive = current_;
  // A drive prefix does not make a path absolute: "D:X" starts from the current directory of D:.
  // Without a prefix the current drive is used.
  if (dos_path.size() >= 2 && dos_path[1] == ':' && drive_of_letter(dos_path[0]) >= 0) {
    out.drive = drive_of_letter(dos_path[0]);
    dos_path.remove_prefix(2);
  }
  if (!drive_exists(out.drive)) return std::nullopt;
  // The current directory goes in first, so that ".." in the given path can climb out of it: from
  // HOME\ME, "..\X" becomes HOME, X.
  if (dos_path.empty() || !is_separator(dos_path.front()))
    for (const auto& c : split_components(drives_[out.drive].cwd)) apply_component(out.parts, c);
  for (const auto& c : split_components(dos_path)) apply_component(out.parts, c);
  return out;
}

std::optional<std::vector<std::string>> Drives::match_all(int drive, const std::vector<std::string>& parts,
                                                          std::size_t count) const {
  // Relies on the caller passing a drive that exists, as parse ensures; the root is read without a
  // check.
  fs::path host = *drives_[drive].root;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    // Each level must be a directory before the next name is looked up in it. The last matched
    // name is not tested, so callers that need a directory check it themselves.
    if (!is_dir(host)) return std::nullopt;
    auto name = match_component(host, parts[i]);
    if (!name) return std::nullopt;
    host /= *name;
    names.push_back(std::move(*name));
  }
  return names;
}

fs::path Drives::host_path(int drive, const std::vector<std::string>& names) const {
  fs::path host = *drives_[drive].root;
  for (const auto& n : names) host /= n;
  return host;
}

std::optional<fs::path> Drives::resolve_existing(std::string_view dos_path) const {
  auto parsed = parse(dos_path);
  if (!parsed) return std::nullopt;
  auto names = match_all(parsed->drive, parsed->parts, parsed->parts.size());
  if (!names) return std::nullopt;
  fs::path host = host_path(parsed->drive, *names);
  // With no components, as for "C:\", nothing has looked at the disk yet, so the root itself is
  // tested here.
  if (names->empty() && !is_dir(host)) return std::nullopt;
  return host;
}

std::optional<fs::path> Drives::resolve_for_create(std::string_view dos_path) const {
  auto parsed = parse(dos_path);
  if (!parsed || parsed->parts.empty()) return std::nullopt;
  // A name ending in a separator, "." or ".." names a directory, not a file.
  const auto last_given =
      split_components(dos_path.substr(dos_path.size() >= 2 && dos_path[1] == ':' ? 2 : 0));
  if (last_given.empty() || last_given.back() == "." || last_given.back() == ".." ||
      is_separator(dos_path.back()))
    return std::nullopt;
  // Only the directories have to exist: for "\A\B\F.TXT" two of the three parts are matched here
  // and the last is looked up separately.
  const std::size_t dirs = parsed->parts.size() - 1;
  auto names = match_all(parsed->drive, parsed->parts, dirs);
  if (!names) return std::nullopt;
  fs::path dir = host_path(parsed->drive, *names);
  if (!is_dir(dir)) return std::nullopt;
  // Reusing the name on disk keeps a second file that differs only in case from appearing:
  // creating "report.txt" beside "REPORT.TXT" yields the path of the latter.
  auto existing = match_component(dir, parsed->parts.back());
  return dir / (existing ? *existing : parsed->parts.back());
}

int Drives::change_directory(std::string_view dos_path) {
  auto parsed = parse(dos_path);
  // An empty path would parse as the current directory and succeed, so it is refused by itself.
  if (!parsed || dos_path.empty()) return -1;
  auto names = match_all(parsed->drive, parsed->parts, parsed->parts.size());
  if (!names || !is_dir(host_path(parsed->drive, *names))) return -1;
  // Stores the names as matched on disk, not as typed. Only the named drive's directory changes;
  // the current drive stays.
  drives_[parsed->drive].cwd = join_dos(*names);
  return 0;
}

int Drives::make_directory(std::string_view dos_path) {
  auto host = resolve_for_create(dos_path);
  // Any entry of that name in any case blocks the new directory, even a file or a dangling link.
  // Missing parents are not created.
  if (!host || entry_exists(*host)) return -1;
  return ::mkdir(host->c_str(), 0777) == 0 ? 0 : -1;
}

Device Drives::device_of(std::string_view dos_path) {
  // Decides by the text alone, without looking at the disk or at whether the drive exists.
  std::size_t cut = dos_path.find_last_of("\\/:");
  // "PRN:" names the device; so does "C:\DIR\NUL.TXT".
  if (cut != std::string_view::npos && cut + 1 == dos_path.size() && dos_path[cut] == ':') {
    dos_path.remove_suffix(1);
    cut = dos_path.find_last_of("\\/:");
  }
  std::string_view name = cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
  // Cutting at the first dot drops every extension, and blanks before it go next, so "nul .txt" is
  // still NUL.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (util::iequals_ascii(name, "NUL")) return Device::kNul;
  if (util::iequals_ascii(name, "PRN")) return Device::kPrn;
  return Device::kNone;
}

std::optional<std::string> Drives::to_dos(const fs::path& host) const {
  const fs::path abs = normal_absolute(host);
  int best = -1;
  std::size_t best_depth = 0;
  std::vector<std::string> best_rel;
  for (int i = 0; i < kDriveCount; ++i) {
    if (!drives_[i].root) continue;
    auto rel = relative_components(*drives_[i].root, abs);
    if (!rel) continue;
    const std::size_t depth = std::distance(drives_[i].root->begin(), drives_[i].root->end());
    // As in place_working_directory the deepest root wins, but equal depths go to the current
    // drive here, so a path is named on the drive in use when it can be.
    if (best < 0 || depth > best_depth || (depth == best_depth && i == current_)) {
      best = i;
      best_depth = depth;
      best_rel = std::move(*rel);
    }
  }
  if (best < 0) return std::nullopt;
  std::string out;
  out += static_cast<char>('A' + best);
  out += ":\\";
  out += join_dos(best_rel);
  return out;
}

std::optional<int> Drives::map_free_drive(const fs::path& root) {
  constexpr int kFirstFreeCandidate = 3;  // D:; A: and B: are diskette drives, C: the host's root
  for (int i = kDriveCount - 1; i >= kFirstFreeCandidate; --i) {
    if (drives_[i].root) continue;
    drives_[i].root = normal_absolute(root);
    // The new drive starts at its root. The caller still has to select it; mapping does not change
    // the current drive.
    drives_[i].cwd.clear();
    return i;
  }
  return std::nullopt;
}

std::string Drives::to_environment_value() const {
  // The leading 1 is the format mark that from_environment_value insists on. With only C: mapped
  // to "/" and standing in home\me, the result is "1;C;C=/,home\me".
  std::string out = "1;";
  out += static_cast<char>('A' + current_);
  for (int i = 0; i < kDriveCount; ++i) {
    if (!drives_[i].root) continue;
    out += ';';
    out += static_cast<char>('A' + i);
    out += '=';
    out += escape(drives_[i].root->string());
    out += ',';
    out += escape(drives_[i].cwd);
  }
  return out;
}

std::optional<Drives> Drives::from_environment_value(std::string_view value) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    // Keeps empty fields, unlike split_components, so that a stray ';' is refused below as a
    // malformed drive.
    if (i == value.size() || value[i] == ';') {
      fields.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  if (fields.size() < 2 || fields[0] != "1" || fields[1].size() != 1) return std::nullopt;
  Drives d;
  for (auto& drive : d.drives_) drive.root.reset();
  for (std::size_t f = 2; f < fields.size(); ++f) {
    const auto field = fields[f];
    const auto comma = field.find(',');
    if (field.size() < 3 || field[1] != '=' || comma == std::string_view::npos) return std::nullopt;
    const int drive = drive_of_letter(field[0]);
    // Unescaping comes after the split at the comma, since the decoded paths may hold commas and
    // semicolons of their own.
    auto root = unescape(field.substr(2, comma - 2));
    auto cwd = unescape(field.substr(comma + 1));
    if (drive < 0 || !root || root->empty() || !cwd) return std::nullopt;
    // The root is taken as written, without testing that it exists on the host. If a letter occurs
    // twice, the later field wins.
    d.drives_[drive].root = fs::path(*root);
    d.drives_[drive].cwd = *cwd;
  }
  const int current = drive_of_letter(fields[1][0]);
  // Checked only after all fields are read, because the current drive must be one of those mapped
  // by them.
  if (!d.drive_exists(current)) return std::nullopt;
  d.current_ = current;
  return d;
}

}  // namespace tarsel::platform
