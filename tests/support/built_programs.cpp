/*
 * Joins a relative path to the build directory, where the environment wins over the compiled-in
 * TARSEL_BINARY_DIR.
 */
#include "tests/support/built_programs.h"

#include <cstdlib>

namespace tarsel::testing {

std::filesystem::path built_program(std::string_view relative) {
  const char* dir = std::getenv("TARSEL_BINARY_DIR");
  return std::filesystem::path(dir ? dir : TARSEL_BINARY_DIR) / relative;
}

}  // namespace tarsel::testing
