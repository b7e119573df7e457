#pragma once
// DOS-style error codes for host failures, as open failures show them:
// 2 file not found, 3 path not found, 4 too many open files, 5 access denied.
namespace tarsel::platform {

int dos_error_code(int errno_value);

}  // namespace tarsel::platform
