/*
 * Turns host errno values into DOS error numbers, with several host errors sharing one code and
 * unlisted ones falling back to 31.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace tarsel::platform {

int dos_error_code(int errno_value) {
  switch (errno_value) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
      return 5;
    case ENOSPC:
    case EDQUOT:
      return 39;  // disk full
    default:
      return 31;  // general failure
  }
}

// Does not tell a full disk apart: ENOSPC gives 29 here, while dos_error_code() gives 39.
int write_error_code(int errno_value) {
  constexpr int kWriteProtected = 19;
  constexpr int kWriteFault = 29;
  return errno_value == EROFS ? kWriteProtected : kWriteFault;
}

}  // namespace tarsel::platform
