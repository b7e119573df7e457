#pragma once
// A context whose machine model a test sets up: drive C: is a temporary
// directory (current), drive E: the host's /usr/bin (so that COMSPEC can
// name a real program there, such as E:\true, a child that does nothing),
// drive T: the folder of the command processor stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless_terminal.h"
#include "platform/machine/machine.h"
#include "runner/kavimocl.h"
#include "services/context.h"
#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::runner {

inline std::string stand_in_directory() {
  return testing::built_program("tools/command").string();
}

class RunnerFixture : public ::testing::Test {
 public:
  testing::TempDir dir;
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
  machine::MachineConfig config;

  RunnerFixture() {
    const std::string root = dir.path().string();
    const std::string tools = stand_in_directory();
    ctx->env = [root, tools](const std::string& name) -> std::optional<std::string> {
      if (name == "TARSEL_DRIVE_C") return root;
      if (name == "TARSEL_DRIVE_E") return std::string("/usr/bin");
      if (name == "TARSEL_DRIVE_T") return tools;
      return std::nullopt;
    };
    ctx->drives = platform::Drives::from_environment(ctx->env, dir.path());
    config.layout.environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "COMSPEC=E:\\true"};
  }

  // Makes the machine from `config` (call after changing it).
  machine::Machine& boot() {
    ctx->machine = std::make_unique<machine::Machine>(config, ctx->drives);
    ctx->machine->set_text_sink([](std::string_view) {});
    return runner_machine(*ctx);
  }
  machine::Machine& m() { return *ctx->machine; }
  platform::HeadlessTerminal& terminal() { return testing::headless(*ctx); }

  void use_stand_in() { config.layout.environment.back() = "COMSPEC=T:\\tarsel-command"; }

  int call(std::string_view swap_list, double kilobytes, std::string_view command) {
    return KAVIMOCL(*ctx, swap_list, kilobytes, command);
  }

  // Names in the test's directory that look like generated swap files.
  std::vector<std::string> swap_files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      const auto name = e.path().filename().string();
      if (name.size() == 8 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos)
        out.push_back(name);
    }
    return out;
  }
};

}  // namespace tarsel::runner
