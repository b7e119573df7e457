#pragma once
// Plain file services through the DOS drives: exists, delete, create and
// close by handle with the last error code, byte-for-byte copy to a file or
// to the printer, and the directory listing of plain files.
//
// A plain file is a regular file that is not hidden: directories, names with
// a leading dot and symbolic links are not plain files.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"
#include "platform/printer.h"
#include "platform/status.h"
#include "services/tables/date.h"
#include "services/tables/value.h"

namespace tarsel::tables {

struct PlainFileEntry {
  std::string name;  // host spelling
  std::uint64_t size = 0;
  Date date;  // the day of the last change, local time
};

// DOS wildcard matching without regard to case: name and pattern are split
// at their last dot into base and extension, each matched on its own; '?'
// matches one character (or none at the end of the part) and '*' the rest of
// the part. "*.*" matches every name, "*" only names without an extension.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

class PlainFiles {
 public:
  static constexpr std::size_t kCopyBlock = 8192;
  static constexpr std::size_t kMaxArrayLength = 4096;

  PlainFiles(platform::Drives& drives, platform::Printer& printer) : drives_(drives), printer_(printer) {}
  ~PlainFiles();
  PlainFiles(const PlainFiles&) = delete;
  PlainFiles& operator=(const PlainFiles&) = delete;

  // True when a plain file of that name exists; a name with wildcards asks
  // whether any plain file matches.
  bool exists(std::string_view dos_path) const;
  // Deletes a file; a failure is ignored (last_error() tells it).
  void remove(std::string_view dos_path);
  // Creates (or empties) a file: a handle, or -1 with last_error() set.
  int create(std::string_view dos_path);
  void close(int handle);
  // The DOS error code of the last file operation, 0 when it succeeded.
  int last_error() const { return last_error_; }

  // Copies the bytes of `from` unchanged to the file `to` (replaced) or to
  // the device NUL or PRN. The source must be a regular file that no link
  // names. Failures: NotFound (source), IoError (target),
  // DiskFull, NotReady (printer); a file is never copied onto itself.
  Status copy(std::string_view from, std::string_view to);

  // The plain files that match a pattern ("*.*", "$.TMP\*.*", "A:\*.ZIP";
  // the current directory when it names none), in byte order of the names.
  std::vector<PlainFileEntry> list(std::string_view pattern) const;
  // The directory listing: the number of matching plain files; the arrays
  // given (any may be null) are filled with names, sizes and dates, each up
  // to its own length.
  int directory(std::string_view pattern, Array* names, Array* sizes, Array* dates) const;

  // The length of an array asked for with `requested` elements: 1 to 4096
  // (0 or less gives 1).
  static std::size_t array_length(double requested);

 private:
  Status copy_to_printer(int source);
  Status copy_to_file(int source, std::string_view to);

  platform::Drives& drives_;
  platform::Printer& printer_;
  std::set<int> handles_;
  int last_error_ = 0;
};

}  // namespace tarsel::tables
