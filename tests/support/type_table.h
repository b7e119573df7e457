#pragma once
// A file-type table written record by record for tests of the pick list:
// TYPE (10 characters), DEFINITION (memo) and, for the combined edition,
// LIBRARY (8 characters), in the order given.
//
//   write_file_types(dir.path(), {{.type = "Games", .definition = "..."}});
//   write_file_types(dir.path(), {{.type = "Games", .library = "BETA"}}, true);
#include <filesystem>
#include <string>
#include <vector>

namespace tarsel::testing {

struct FileType {
  std::string type;
  std::string definition;
  std::string library;
};

// Writes DBTYPES.DBF and DBTYPES.DBT into `dir`, replacing them.
void write_file_types(const std::filesystem::path& dir, const std::vector<FileType>& types,
                      bool with_library = false);

}  // namespace tarsel::testing
