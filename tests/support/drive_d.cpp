/*
 * Makes a drive table from an invented environment that knows just TARSEL_DRIVE_D, so the drive
 * settings of the test process play no part.
 */
#include "tests/support/drive_d.h"

#include <optional>
#include <string>

namespace tarsel::testing {

platform::Drives drive_d_at(const std::filesystem::path& dir) {
  const std::string root = dir.string();
  return platform::Drives::from_environment(
      [root](const std::string& name) -> std::optional<std::string> {
        if (name == "TARSEL_DRIVE_D") return root;
        return std::nullopt;
      },
      dir);
}

}  // namespace tarsel::testing
