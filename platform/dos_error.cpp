/*
 * Folds the many errno values of the host into the few codes DOS programs know, with one mapping
 * for general failures and a narrower one for writes.
 */
#include "platform/dos_error.h"

#include <cerrno>

#include "util/dos_error_codes.h"

namespace tarsel::platform {

using namespace util::dos_error;

int dos_error_code(int errno_value) {
  switch (errno_value) {
    case 0:
      return 0;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    // A read-only file system counts as access denied here, but as write-protected in
    // write_error_code.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    default:
      return kGeneralFailure;
  }
}

int write_error_code(int errno_value) {
  return errno_value == EROFS ? kWriteProtected : kWriteFault;
}

}  // namespace tarsel::platform
