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
// - the program directory that holds it must be the user's own and
//   writable by no one else, or another user could swap the work directory
//   between its checks and the unpacking; the unpacking program is started
//   in it through the descriptor checked here, never by its path;
// - emptying removes everything inside, files, links and sub-directories
//   at any depth, never following a link, and gives a directory the owner
//   cannot read or enter those permissions first.
#include <filesystem>
#include <optional>

namespace tarsel::archive {

class WorkDirectory {
 public:
  // Why a work directory could not be had.
  struct Refusal {
    int create_error = 0;      // errno of a failed creation
    bool shared_place = false;  // the program directory is another user's, or others can write it
  };

  // The work directory of the program directory `program_dir` (a host
  // path), created when missing; nullopt when it cannot be used, with the
  // reason in `refusal` (if given): both stay unset when the name holds
  // something else.
  static std::optional<WorkDirectory> open(const std::filesystem::path& program_dir, Refusal* refusal = nullptr);

  WorkDirectory(WorkDirectory&& other) noexcept;
  WorkDirectory& operator=(WorkDirectory&&) = delete;
  WorkDirectory(const WorkDirectory&) = delete;
  ~WorkDirectory();

  const std::filesystem::path& path() const { return path_; }
  // The open directory itself, for starting a child in it (fchdir).
  int descriptor() const { return fd_; }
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
