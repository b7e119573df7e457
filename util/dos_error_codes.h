#pragma once
// The DOS error codes that Tarsel's stand-ins answer with and its failure
// messages show, by name.
namespace tarsel::util::dos_error {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNoMoreFiles = 0x12;
inline constexpr int kWriteProtected = 19;
inline constexpr int kWriteFault = 29;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kDiskFull = 39;

}  // namespace tarsel::util::dos_error
