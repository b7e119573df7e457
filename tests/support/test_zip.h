#pragma once
// Zip archives for tests, made by the host's zip program from named
// contents ("DIR/NAME" puts a file into a subdirectory of the archive).
// `staging` is a scratch directory, emptied before and removed after.
#include <filesystem>
#include <map>
#include <string>

namespace tarsel::testing {

// Throws std::runtime_error when zip fails.
void write_zip(const std::filesystem::path& zip, const std::map<std::string, std::string>& files,
               const std::filesystem::path& staging);

}  // namespace tarsel::testing
