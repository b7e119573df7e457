#pragma once
// An output file of the conversions, written through a large buffer (one
// system call per megabyte). A write that fails (the disk is full) is
// reported with the disk-full question; going on drops the bytes that did
// not fit and carries on with the next ones.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "reports/report_failures.h"

namespace tarsel::reports {

class ReportFile {
 public:
  static constexpr std::size_t kBufferSize = 1 << 20;

  explicit ReportFile(FailureSite site) : site_(site) {}
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Creates (or empties) the file.
  Status create(const std::filesystem::path& host);
  bool is_open() const { return fd_ >= 0; }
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
  // Flushes and closes.
  void close();

 private:
  FailureSite site_;
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace tarsel::reports
