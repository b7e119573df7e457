// How the command processor is named to the model: the stand-in by a DOS
// path the runner takes whatever the depth of the directory it lies in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/machine/machine.h"
#include "tests/support/temp_dir.h"

namespace tarsel::machine {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRunnerPathLimit = 79;

std::string comspec_of(const MachineConfig& config) {
  for (const std::string& entry : config.layout.environment)
    if (entry.starts_with("COMSPEC=")) return entry.substr(8);
  return {};
}

TEST(CommandProcessorName, StaysWithinWhatTheRunnerTakesBelowADirectoryOfAnyDepth) {
  if (std::getenv("COMSPEC") != nullptr) GTEST_SKIP() << "COMSPEC is set in this environment";
  const testing::TempDir dir;
  struct Case {
    const char* what;
    std::string below;  // the build directory's place below the temporary one
    bool own_drive;     // named through a drive letter of its own
  } const kCases[] = {
      {"a short build directory", "b", false},
      {"a build directory deeper than 79 characters", std::string(90, 'd') + "/build", true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    const fs::path binary_dir = dir.path() / k.below;
    fs::create_directories(binary_dir / "tools/command");
    testing::write_file(binary_dir / "tools/command/tarsel-command", "#!/bin/sh\n");
    const auto env = [&](const std::string& name) -> std::optional<std::string> {
      if (name == "TARSEL_BINARY_DIR") return binary_dir.string();
      return std::nullopt;
    };
    auto drives = platform::Drives::from_environment(env, "/");
    const std::string comspec = comspec_of(machine_config_from_host(env, drives));
    EXPECT_LE(comspec.size(), kRunnerPathLimit) << comspec;
    const auto host = drives.resolve_existing(comspec);
    ASSERT_TRUE(host) << comspec;
    EXPECT_TRUE(fs::equivalent(*host, binary_dir / "tools/command/tarsel-command")) << comspec;
    EXPECT_EQ(!comspec.starts_with("C:"), k.own_drive) << comspec;
  }
}

}  // namespace
}  // namespace tarsel::machine
