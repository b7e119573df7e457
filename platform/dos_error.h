#pragma once
// DOS-style error codes for host failures, as open failures show them:
// 2 file not found, 3 path not found, 4 too many open files, 5 access denied.
namespace tarsel::platform {

int dos_error_code(int errno_value);
// The code of a write that failed for another reason than a full disk:
// 19 write-protected for a read-only file system, else 29 write fault.
int write_error_code(int errno_value);

}  // namespace tarsel::platform
