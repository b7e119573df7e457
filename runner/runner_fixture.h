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
#include "platform/program_exit.h"
#include "runner/resident_part.h"
#include "runner/kavimocl.h"
#include "services/context.h"
#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::runner {

// Conventional memory and the vector table as they were before a call.
struct Snapshot {
  std::vector<std::uint8_t> bytes;
  explicit Snapshot(const machine::Machine& m)
      : bytes(m.memory().bytes().begin(),
              m.memory().bytes().begin() + machine::linear(machine::addr::kTopOfConventional)) {}
};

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

  // Addresses below the free block at start (its header paragraph holds
  // nothing but the five bytes the chain restore writes), the resident part
  // left out (its counters and buffers change by design), whose bytes differ.
  std::vector<std::uint32_t> changed_below_free(const Snapshot& before) {
    std::vector<std::uint32_t> out;
    const auto home = machine::linear(m().layout().resident_home);
    const auto end = machine::linear(m().layout().free_mcb);
    for (std::uint32_t a = 0; a < end; ++a) {
      if (a >= home && a < home + resident::kParagraphs * 16u) continue;
      if (m().memory().byte(a) != before.bytes[a]) out.push_back(a);
    }
    return out;
  }
  // A free block, a block of DOS (as an upper-memory link would be) and a
  // last free block after the application's: returns the DOS block's MCB.
  std::uint16_t foreign_block_after_application() {
    auto& mem = m().memory();
    const auto seg = m().layout().free_mcb;
    machine::write_mcb(mem, seg, {'M', 0, 0x1000});
    const auto foreign = static_cast<std::uint16_t>(seg + 0x1001);
    machine::write_mcb(mem, foreign, {'M', machine::addr::kDosOwner, 0x10});
    machine::write_mcb(mem, static_cast<std::uint16_t>(foreign + 0x11), {'Z', 0, 0x100});
    return foreign;
  }
  // A handler of the application's own (an IRET) at a paragraph high in its
  // program block, which a call without a kilobyte count gives up.
  machine::FarPtr application_handler() {
    const auto seg = static_cast<std::uint16_t>(m().layout().free_mcb - 0x20);
    m().memory().set_byte(machine::linear(seg), 0xCF);
    return {0, seg};
  }
  // The exit code of a call that ends the program (-1 when it returns).
  int exit_code_of_call(std::string_view swap_list, double kilobytes, std::string_view command) {
    try {
      call(swap_list, kilobytes, command);
    } catch (const ProgramExit& e) {
      return e.code();
    }
    return -1;
  }
  machine::Regs dos(machine::Regs r) {
    m().interrupt(0x21, r);
    return r;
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
