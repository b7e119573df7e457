#pragma once
// A small result value for operations that can fail at a file or device
// boundary. Callers test ok() and return early; the message is for logs and
// failure lines, the code for "open error NAME (code)" style reports.
#include <string>
#include <utility>

namespace tarsel {

class Status {
 public:
  // kIoError: a file that could not be created or opened; kWriteFailed: a
  // write that failed for another reason than a full disk (EIO, EROFS, ...).
  enum class Kind { kOk, kNotFound, kIoError, kCorruption, kInvalid, kDiskFull, kNotReady, kWriteFailed };

  Status() = default;
  static Status Ok() { return {}; }
  static Status NotFound(std::string msg, int code = 2) { return {Kind::kNotFound, std::move(msg), code}; }
  static Status IoError(std::string msg, int code = 5) { return {Kind::kIoError, std::move(msg), code}; }
  static Status Corruption(std::string msg) { return {Kind::kCorruption, std::move(msg), 0}; }
  static Status Invalid(std::string msg) { return {Kind::kInvalid, std::move(msg), 0}; }
  static Status DiskFull(std::string msg) { return {Kind::kDiskFull, std::move(msg), 0}; }
  static Status NotReady(std::string msg) { return {Kind::kNotReady, std::move(msg), 0}; }
  static Status WriteFailed(std::string msg, int code = 29) { return {Kind::kWriteFailed, std::move(msg), code}; }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // The DOS-style error code shown in open failures (2 file not found,
  // 3 path not found, 5 access denied, ...); 0 when it succeeded.
  int code() const { return code_; }
  // The host's side of the failure, for the line the program leaves on
  // standard error when it ends on it ("cannot create /usr/local/bin/NAME.NTX:
  // Permission denied"); empty when none is known.
  const std::string& host_reason() const { return host_reason_; }
  Status with_host_reason(std::string reason) && {
    host_reason_ = std::move(reason);
    return std::move(*this);
  }

 private:
  Status(Kind kind, std::string msg, int code) : kind_(kind), message_(std::move(msg)), code_(code) {}
  Kind kind_ = Kind::kOk;
  std::string message_;
  int code_ = 0;
  std::string host_reason_;
};

}  // namespace tarsel
