#include "tests/support/test_zip.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace tarsel::testing {

void write_zip(const std::filesystem::path& zip, const std::map<std::string, std::string>& files,
               const std::filesystem::path& staging) {
  namespace fs = std::filesystem;
  fs::remove_all(staging);
  for (const auto& [name, bytes] : files) {
    fs::create_directories((staging / name).parent_path());
    write_file(staging / name, bytes);
  }
  fs::create_directories(zip.parent_path());
  fs::remove(zip);
  const std::string command = "cd '" + staging.string() + "' && zip -q -r -y '" + zip.string() + "' .";
  const int rc = std::system(command.c_str());
  fs::remove_all(staging);
  if (rc != 0) throw std::runtime_error("zip failed: " + command);
}

}  // namespace tarsel::testing
