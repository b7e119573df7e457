#pragma once
// The alternate output file: line output copied into a file while the
// alternate switch is on. Closing it writes one end-of-file byte 1Ah.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/drives.h"
#include "platform/status.h"

namespace tarsel::screen {

class AlternateFile {
 public:
  AlternateFile() = default;
  AlternateFile(const AlternateFile&) = delete;
  AlternateFile& operator=(const AlternateFile&) = delete;
  ~AlternateFile() { close(); }

  // Closes the open file, then creates (or replaces) the named one; ".TXT"
  // is added when the name has no extension. An empty name only closes.
  Status open(const platform::Drives& drives, std::string_view dos_name);
  Status open_host(const std::filesystem::path& host);
  // Writes 1Ah and closes; nothing when no file is open.
  Status close();
  bool is_open() const { return file_ != nullptr; }
  Status write(std::string_view bytes);

  // "REPORT" -> "REPORT.TXT"; names with an extension stay as they are.
  static std::string with_default_extension(std::string_view dos_name);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace tarsel::screen
