#pragma once
// The files unpacked into the work directory, as the archive viewer lists
// them: only plain files of the current directory (no directories, no
// hidden files, no symbolic links), each with a 30-character list line.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/context.h"
#include "services/tables/date.h"
#include "services/tables/value.h"

namespace tarsel::archive {

// The name padded or cut to 12 columns, a blank, the size right-aligned in
// 8 digits (asterisks when it does not fit), a blank, the date mm/dd/yy.
std::string list_line(std::string_view name, double size, tables::Date date);

struct ArchiveListing {
  int count = 0;        // FILECOUNT: the plain files found
  tables::Value names;  // FILENAME, FILESZ, FILEDATE: arrays of at
  tables::Value sizes;  // least one element, filled up to `count`
  tables::Value dates;  // (or up to their length)
  tables::Value lines;  // FILEINFO: the list lines
};

// Lists "*.*" in the current directory.
ArchiveListing list_work_directory(Context& ctx);

}  // namespace tarsel::archive
