#pragma once
// The programs of this build that tests start: the path of `relative`
// (such as "app/tarsel" or "tools/command") below the build directory,
// which TARSEL_BINARY_DIR in the environment may name instead.
#include <filesystem>
#include <string_view>

namespace tarsel::testing {

std::filesystem::path built_program(std::string_view relative);

}  // namespace tarsel::testing
