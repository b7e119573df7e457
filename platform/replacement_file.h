#pragma once
// A file that takes the place of the one at its name only when it is
// written whole: every writer of a file the user or the program keeps (a
// report or conversion, the alternate file, an index, a variable file, the
// command processor's copy) writes through one.
//
// The bytes go to a temporary beside the target, created exclusively under
// a name that cannot be guessed (never through a link, device or FIFO at
// any name). Every write asks the fault layer first. At the commit the
// temporary reaches the disk (fsync), is closed and is renamed over the
// target; if any of that fails, or the file is abandoned or destroyed
// before, the temporary is removed and the old file stays as it was.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_faults.h"
#include "platform/status.h"

namespace tarsel::platform {

class ReplacementFile {
 public:
  // The step that failed.
  enum class Step { kNone, kCreate, kWrite, kSync, kClose, kRename };
  struct Failure {
    int error = 0;  // 0: committed
    Step step = Step::kNone;
    explicit operator bool() const { return error != 0; }
  };

  ReplacementFile() = default;
  ~ReplacementFile() { abandon(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary beside `target` with `mode`, named `prefix`
  // followed by six random characters (by default "." + the target's name
  // + "."). A directory at the name, or a plain file there that may not be
  // written, is refused as a direct create would refuse it. A directory
  // fails as its replacing (kRename, EISDIR), everything else as the
  // create (kCreate). Writes ask `faults`, when given, whether they are to
  // fail.
  Failure create(const std::filesystem::path& target, FileFaults* faults, mode_t mode = 0644,
                 std::string_view prefix = {});
  bool is_open() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  const std::filesystem::path& target() const { return target_; }
  const std::string& temporary() const { return temp_; }
  // Bytes written so far.
  std::uint64_t written() const { return written_; }

  // Asks the fault layer about one write of the caller's: 0, or the errno
  // value the write is to fail with.
  int check_write(bool grows_file = true);
  // Writes all of `bytes` after check_write(): 0, or the errno value.
  int write(std::string_view bytes);
  // Writes all of `bytes` for a write the caller has already checked.
  int write_checked(std::string_view bytes);
  // Copies `bytes` from the start of the open file `from` in the kernel
  // (copy_file_range), as one write that asks the fault layer: 0, or the
  // errno value (EIO for a file that ends before).
  int copy_from(int from, std::uint64_t bytes);
  // Takes at once the room on the disk of a file about to be `bytes` long
  // (kept size: nothing is visible), so that it is allocated in a few large
  // pieces; room not used is given back at the commit. A disk that cannot
  // give it is left to the writes to find full.
  void reserve(std::uint64_t bytes);

  // Syncs, closes and renames the temporary over the target.
  Failure commit();
  // Closes and removes the temporary; the old file stays.
  void abandon();

 private:
  void close_descriptor();

  int fd_ = -1;
  std::filesystem::path target_;
  std::string temp_;
  FileFaults* faults_ = nullptr;
  std::uint64_t written_ = 0;
  std::uint64_t reserved_ = 0;
};

// A failed create, write or commit as a status named `name`: the create
// refused ("cannot create"), the name that cannot be replaced ("cannot
// replace"), or a write failure (disk full or a write fault) for the
// writes, the sync and the close.
Status replacement_failure(std::string name, const std::filesystem::path& target, ReplacementFile::Failure failure);

}  // namespace tarsel::platform
