#pragma once
// The work directory "$.TMP" below the program directory, into which the
// archive viewer unpacks. The program directory may be a catalogue disc
// and the directory's content comes from archives, so neither is trusted:
//
// - the name is looked up once per view, exactly as "$.TMP" (no second
//   lookup in another case that could pick another entry), and kept open
//   for the whole view;
// - it is created with mode 0700 when missing, and refused when the name
//   holds a link or anything but a directory;
// - emptying removes everything inside, files, links and sub-directories
//   at any depth, never following a link, and gives a directory the owner
//   cannot read or enter those permissions first.
#include <filesystem>
#include <optional>

namespace tarsel::archive {

class WorkDirectory {
 public:
  // The work directory of the program directory `program_dir` (a host
  // path), created when missing; nullopt when it cannot be used. When it
  // could not be created, `create_error` (if given) receives the errno
  // value; it stays 0 when the name holds something else.
  static std::optional<WorkDirectory> open(const std::filesystem::path& program_dir, int* create_error = nullptr);

  WorkDirectory(WorkDirectory&& other) noexcept;
  WorkDirectory& operator=(WorkDirectory&&) = delete;
  WorkDirectory(const WorkDirectory&) = delete;
  ~WorkDirectory();

  const std::filesystem::path& path() const { return path_; }
  // Whether `host` is this very directory (reached without a link).
  bool is(const std::filesystem::path& host) const;
  // Removes everything inside; true when it is empty afterwards.
  bool empty_out() const;

 private:
  WorkDirectory(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace tarsel::archive
