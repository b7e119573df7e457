/*
 * Turns the swap-location list into one created, open file, using DOS calls on the resident part's
 * buffers. set_up_swap_file splits the list and takes the candidates in order: each is resolved to
 * a full path and a kind, checked for free space against the plan, then created or passed over.
 * The path buffer is shared: searches write to it as well, and create writes it last, so after
 * success it holds the file's own path, which open_swap_file relies on. The plan must be filled
 * beforehand.
 */
#include "runner/swap_file.h"
#include "util/ascii.h"

#include <cstdio>

namespace tarsel::runner {

namespace {

// Callers refuse a full path of 131 characters or more, so the longest one stored has 130.
constexpr std::size_t kPathBuffer = 131;

enum class Target { kUnusable, kDirectory, kNamedFile, kNewFile };

struct Candidate {
  int drive = 0;     // 0 = A
  std::string path;  // "\DIR\NAME", without the drive
  Target target = Target::kUnusable;
};

// Writes `path` into the resident part's path buffer (it must fit).
void put_path(RunnerState& s, const std::string& path) {
  s.set_text(resident::kSwapPath, path, kPathBuffer + 1);
}

// Overwrites the shared path buffer. After a match, read_candidate takes the entry's attribute
// from the disk transfer area.
machine::Regs find_first(RunnerState& s, const std::string& path, std::uint8_t mask) {
  put_path(s, path);
  machine::Regs r;
  r.set_ah(0x4E);
  r.cx = mask;
  r.ds = s.seg;
  r.dx = resident::kSwapPath;
  return s.dos(r);
}

int current_drive(RunnerState& s) {
  machine::Regs r;
  r.set_ah(0x19);
  return s.dos(r).al();
}

std::string current_directory(RunnerState& s, int drive) {
  machine::Regs r;
  r.set_ah(0x47);
  // Function 47h counts drives from 1 = A, while function 19h and Candidate count from 0.
  r.set_dl(static_cast<std::uint8_t>(drive + 1));
  r.ds = s.seg;
  r.si = resident::kScratch;
  r = s.dos(r);
  // A failed call looks the same as the root directory, for which DOS also gives an empty string.
  if (r.carry) return "";
  return s.text(resident::kScratch, resident::kScratchBytes);
}

std::string drive_prefix(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":"; }

// Steps 1 to 3 for one candidate; the bool is false when the path is too
// long, which ends the call at once.
bool read_candidate(RunnerState& s, std::string_view text, Candidate& c) {
  const char first = text.empty() ? 0 : util::upper_ascii(text[0]);
  if (text.size() >= 2 && text[1] == ':' && first >= 'A' && first <= 'Z') {
    c.drive = first - 'A';
    text.remove_prefix(2);
  } else {
    c.drive = current_drive(s);
  }
  // Measured once the drive is stripped, so "C:" followed by 63 characters still passes.
  if (text.size() > 63) return false;
  if (!text.empty() && text[0] == '\\') {
    c.path = std::string(text);
  } else {
    const auto cwd = current_directory(s, c.drive);
    if (!cwd.empty() && text.size() > 62) return false;
    // DOS gives the directory without a leading backslash. With "WORK" current, "SWAP" becomes
    // "\WORK\SWAP" and an empty text "\WORK"; in the root, "SWAP" becomes "\SWAP".
    c.path = "\\" + cwd + (cwd.empty() || text.empty() ? "" : "\\") + std::string(text);
  }
  // The root has no directory entry of its own, so a search could not find it.
  if (c.path == "\\") {
    c.target = Target::kDirectory;
    return true;
  }
  const bool had_backslash = c.path.back() == '\\';
  if (had_backslash) c.path.pop_back();
  // Mask 17h lets the search match read-only, hidden and system files and directories as well as
  // plain files.
  const auto found = find_first(s, drive_prefix(c.drive) + c.path, 0x17);
  if (!found.carry) {
    const auto attribute = s.byte(resident::kDta + 0x15);
    c.target = (attribute & 0x10) ? Target::kDirectory : Target::kNamedFile;
  } else if (had_backslash) {
    // A trailing backslash asks for a directory, so a missing one is not taken as the name of a
    // new file.
    c.target = Target::kUnusable;
  } else if (found.ax == 0x12) {
    // The two "not found" codes part ways later: if creation fails, a named file lets the next
    // candidate try, while a new file ends the call with the DOS error.
    c.target = Target::kNamedFile;
  } else if (found.ax == 2) {
    c.target = Target::kNewFile;
  } else {
    c.target = Target::kUnusable;
  }
  return true;
}

// 0 when the drive holds `total` paragraphs, else 10 or 11.
int free_space_code(RunnerState& s, int drive) {
  // DOS returns sectors per cluster in AX, free clusters in BX and bytes per sector in CX. With
  // 512-byte sectors, 4 per cluster and 100 clusters free, that is 32 x 4 x 100 = 12,800
  // paragraphs.
  machine::Regs r;
  r.set_ah(0x36);
  r.set_dl(static_cast<std::uint8_t>(drive + 1));
  r = s.dos(r);
  if (r.ax == 0xFFFF) return kSwapDriveInvalid;
  // The product is worked out in 16 bits; one that does not fit (65,536
  // free paragraphs or more) is always enough.
  const std::uint64_t product = static_cast<std::uint64_t>(r.cx / 16) * r.ax * r.bx;
  if (product > 0xFFFF) return 0;
  return static_cast<std::uint16_t>(product) >= s.plan().total ? 0 : kSwapDriveFull;
}

// Mask 27h leaves out the directory bit, so a directory of that name does not count.
bool exists(RunnerState& s, const std::string& path) { return !find_first(s, path, 0x27).carry; }

std::string fresh_generated_path(RunnerState& s, const std::string& dir) {
  for (;;) {
    machine::Regs r;
    r.set_ah(0x2C);
    r = s.dos(r);
    const auto path = dir + generated_swap_name(r.ch(), r.cl(), r.dh(), r.dl());
    // A name already taken is tried again until the clock has moved on to a free one.
    if (!exists(s, path)) return path;
  }
}

// 0 and the handle, or the DOS error code.
int create(RunnerState& s, const std::string& path) {
  put_path(s, path);
  machine::Regs r;
  r.set_ah(0x3C);
  r.cx = 0;
  r.ds = s.seg;
  r.dx = resident::kSwapPath;
  r = s.dos(r);
  // An error code of 0 would read as success, so 5 (access denied) stands in for it.
  if (r.carry) return r.ax ? r.ax : 5;
  s.set_word(resident::kFileHandle, r.ax);
  return 0;
}

std::string directory_of(int drive, const std::string& path) {
  return drive_prefix(drive) + path + (path == "\\" ? "" : "\\");
}

int create_generated(RunnerState& s, int drive, const std::string& dir_path) {
  const auto dir = directory_of(drive, dir_path);
  // Leaves room for the eight digits of the name, so the directory with its final backslash may
  // have at most 122 characters.
  if (dir.size() + 8 >= kPathBuffer) return kNoSwapLocation;
  // Offset of the bare name inside the path buffer: for "C:\TEMP\" it is kSwapPath + 8.
  s.set_word(resident::kNamePlace, static_cast<std::uint16_t>(resident::kSwapPath + dir.size()));
  const int rc = create(s, fresh_generated_path(s, dir));
  if (rc == 0) s.set_byte(resident::kSwapDrive, static_cast<std::uint8_t>('A' + drive));
  return rc;
}

int fall_back_to_current_directory(RunnerState& s) {
  const int drive = current_drive(s);
  const auto cwd = current_directory(s, drive);
  return create_generated(s, drive, cwd.empty() ? "\\" : "\\" + cwd);
}

}  // namespace

// A semicolon ends a candidate even when it is empty, but a line end counts only after some text.
// "A;;B" gives "A", "" and "B"; "A;" gives just "A".
std::vector<std::string> swap_candidates(std::string_view list) {
  std::vector<std::string> out;
  std::string current;
  bool at_start = true;
  for (const char c : list) {
    if (c == ';') {
      out.push_back(current);
      current.clear();
      at_start = true;
    } else if (c == '\r' || c == '\n') {
      if (!at_start) {
        out.push_back(current);
        current.clear();
        at_start = true;
      }
    } else {
      current += c;
      at_start = false;
    }
  }
  if (!current.empty() || out.empty() || !at_start) out.push_back(current);
  return out;
}

// At 13:45:30.99 the name is "1E630D2D". Each byte fills exactly two digits, so nine characters
// hold the name and its terminator.
std::string generated_swap_name(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds,
                                std::uint8_t hundredths) {
  char name[9];
  std::snprintf(name, sizeof name, "%02X%02X%02X%02X", seconds, hundredths, hours, minutes);
  return name;
}

int set_up_swap_file(RunnerState& s) {
  const auto candidates = swap_candidates(s.text(resident::kSwapList, 256));
  const bool overwrite = s.settings().overwrite_named_swap_file;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const bool last = i + 1 == candidates.size();
    s.set_byte(resident::kMoreCandidates, last ? 0 : 1);
    Candidate c;
    if (!read_candidate(s, candidates[i], c)) return kNoSwapLocation;
    if (c.target == Target::kUnusable || drive_prefix(c.drive).size() + c.path.size() >= kPathBuffer) {
      if (last) return kNoSwapLocation;
      continue;
    }
    if (const int space = free_space_code(s, c.drive)) {
      if (last) return space;
      continue;
    }
    const auto full = drive_prefix(c.drive) + c.path;
    s.set_byte(resident::kExplicitlyNamed, c.target == Target::kNamedFile ? 1 : 0);
    // Searches again because a named file may also be one that the first search did not find.
    if (c.target == Target::kNamedFile && !overwrite && exists(s, full)) {
      if (last) return kSwapFileExists;
      continue;
    }
    // The result is final for a directory: if creation fails there, later candidates are not
    // tried.
    if (c.target == Target::kDirectory) return create_generated(s, c.drive, c.path);
    const int rc = create(s, full);
    if (rc == 0) {
      s.set_byte(resident::kSwapDrive, static_cast<std::uint8_t>('A' + c.drive));
      return 0;
    }
    if (c.target == Target::kNewFile) return rc;
    // Reached when the last candidate is a named file that could not be created.
    if (last) return fall_back_to_current_directory(s);
  }
  return kNoSwapLocation;
}

// Opens for reading only. On failure the stored handle keeps its old value.
bool open_swap_file(RunnerState& s) {
  machine::Regs r;
  r.ax = 0x3D00;
  r.ds = s.seg;
  r.dx = resident::kSwapPath;
  r = s.dos(r);
  if (r.carry) return false;
  s.set_word(resident::kFileHandle, r.ax);
  return true;
}

}  // namespace tarsel::runner
