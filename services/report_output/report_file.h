#pragma once
// An output file of the conversions, written through a large buffer (one
// system call per megabyte). A write that finds the disk full is reported
// with the disk-full question; going on drops the bytes that did not fit
// and carries on with the next ones. Any other failed write ends the
// program with "write error FILE (code)". The bytes go to a temporary
// file beside the named one, which replaces the named file at the close
// only when every write succeeded, so an existing file is replaced by a
// complete new one or kept as it was; a file dropped that way is noted at
// the close. A failure of the close itself is asked about as a full disk.
// A large file's write-back to the disk begins while it is being written,
// and a large file it replaces leaves the page cache meanwhile.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/background_writeback.h"
#include "platform/file_faults.h"
#include "platform/replaced_file.h"
#include "platform/replacement_file.h"
#include "platform/status.h"
#include "services/report_output/report_failures.h"

namespace tarsel::reports {

class ReportFile {
 public:
  static constexpr std::size_t kBufferSize = 1 << 20;

  explicit ReportFile(FailureSite site) : site_(site) {}
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Creates the file (an existing one is replaced at the close). Writes
  // ask `faults` (when given) whether they are to fail.
  Status create(const std::filesystem::path& host, platform::FileFaults* faults = nullptr);
  // Writes to the open descriptor `fd` in place instead (a device or pipe
  // the caller chose, such as a duplicate of standard output); closed at
  // the close.
  void use_descriptor(int fd);
  bool is_open() const { return file_.is_open() || device_fd_ >= 0; }
  // The buffer to append to; flushed to the file when it has grown large.
  std::string& buffer() { return buffer_; }
  void flush_if_full() {
    if (buffer_.size() >= kBufferSize) flush();
  }
  void write(std::string_view bytes) {
    buffer_ += bytes;
    flush_if_full();
  }
  void flush();
  // Flushes the buffer, then writes `bytes` from where they are (no copy
  // into the buffer, for large blocks made elsewhere).
  void write_block(std::string_view bytes) {
    flush();
    write_out(bytes);
  }
  // Takes at once the room on the disk of a file about to be `bytes` long,
  // so that it is allocated in a few large pieces rather than as it grows;
  // room not used is given back at the close. A disk that cannot give it is
  // left to the writes to find full, as before.
  void reserve(std::uint64_t bytes);
  // Flushes and closes.
  void close();

 private:
  void write_out(std::string_view bytes);
  void close_device();
  void reset(std::filesystem::path target);
  std::string shown_name() const;
  void report_write_failure(int err);

  FailureSite site_;
  platform::ReplacementFile file_;
  int device_fd_ = -1;  // a descriptor written in place (use_descriptor)
  std::string buffer_;
  std::filesystem::path target_;
  bool failed_ = false;
  platform::BackgroundWriteback writeback_;
  std::optional<platform::ReplacedFile> replaced_;
};

}  // namespace tarsel::reports
