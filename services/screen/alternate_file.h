#pragma once
// The alternate output file: line output copied into a file while the
// alternate switch is on. Closing it writes one end-of-file byte 1Ah.
// The bytes go to a temporary file beside the named one, which takes the
// named file's place at the close only when every write succeeded: an
// existing report is replaced by a complete new one or not at all. A large
// file's write-back to the disk begins while it is being written, and a
// large file it replaces leaves the page cache meanwhile.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/background_writeback.h"
#include "platform/drives.h"
#include "platform/replaced_file.h"
#include "platform/replacement_file.h"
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
  Status open_host(const std::filesystem::path& host, platform::FileFaults* faults = nullptr);
  // Writes 1Ah and closes; nothing when no file is open. A write that
  // fails here fails the close. When a write failed, here or before, the
  // new file is dropped (dropped() is then true until the next open).
  Status close();
  // Puts the file written so far in place, whole, with its end byte 1Ah
  // (as the close does), and keeps it open: the next write goes on in a
  // new temporary that holds the placed bytes but that end byte, and the
  // close puts it in place again. Nothing when the file is not open, or a
  // write failed (the close then drops it).
  Status put_in_place();
  bool is_open() const { return file_.is_open() || placed_; }
  // The file's name as it was opened ("TYPELIST.TXT").
  const std::string& name() const { return name_; }
  // After the last close: whether the new file was dropped as incomplete,
  // and whether a file of its name (the old one) is still there.
  bool dropped() const { return dropped_; }
  bool old_kept() const { return old_kept_; }
  Status write(std::string_view bytes);

  // "REPORT" -> "REPORT.TXT"; names with an extension stay as they are.
  static std::string with_default_extension(std::string_view dos_name);

 private:
  Status put(std::string_view bytes);
  Status flush();
  Status take_up_placed_file();

  platform::ReplacementFile file_;
  std::filesystem::path target_;
  platform::FileFaults* faults_ = nullptr;
  std::string buffer_;  // written a megabyte at a time
  std::string name_;
  bool failed_ = false;
  bool placed_ = false;  // put in place and still open for line output
  bool dropped_ = false;
  bool old_kept_ = false;
  platform::BackgroundWriteback writeback_;
  std::optional<platform::ReplacedFile> replaced_;
};

}  // namespace tarsel::screen
