#pragma once
// Write failures a test can inject into the file layer: every path that
// writes a file (tables and memos, index files, variable files, report and
// conversion files, the runner's swap file, the command processor's copy)
// asks before each write whether it is to fail, and then fails the way the
// system call would have failed, with ENOSPC (disk full) or EIO.
//
// A rule names a file (its last path component, or any directory above it,
// without regard to case; "*" for every file), the error, and how many
// matching writes succeed before every later one fails (0: from the first
// write on). A disk-full rule fails only writes that would make a file
// longer, as a full disk does; an I/O-error rule fails every write.
//
// A child process receives the rules in the environment variable
// TARSEL_FAIL_WRITES: rules separated by ';', each "ERROR,NAME,N" (ERROR
// is ENOSPC or EIO; NAME and N may be left out: "*" and 0), for example
// "ENOSPC,GAMES1.ZIP" or "EIO,*,3".
//
// Writers on several threads (the index builds side by side) may ask at
// the same time: the rules' counts are kept under a lock.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::platform {

inline constexpr const char* kFailWritesVariable = "TARSEL_FAIL_WRITES";

class FileFaults {
 public:
  FileFaults() = default;
  FileFaults(const FileFaults& other) : rules_(other.rules()) {}
  FileFaults& operator=(const FileFaults& other);

  // Writes to `name` fail with `error` (ENOSPC or EIO) after
  // `writes_before_failure` of them have succeeded.
  void fail_writes(int error, std::string name = "*", long writes_before_failure = 0);
  void clear();
  bool any() const;

  // Asked before a write to `target` (the file the bytes are meant for,
  // also when they go through a temporary file first). 0 lets the write go
  // on; otherwise the errno value the write fails with.
  int before_write(const std::filesystem::path& target, bool grows_file = true);

  std::string to_environment_value() const;
  // nullopt for a malformed value.
  static std::optional<FileFaults> from_environment_value(std::string_view value);

 private:
  struct Rule {
    int error = 0;
    std::string name;  // upper case; "*" for every file
    long writes_before_failure = 0;
  };
  static bool names(const Rule& rule, const std::filesystem::path& target);
  std::vector<Rule> rules() const;

  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
};

}  // namespace tarsel::platform
