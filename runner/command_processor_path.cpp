/*
 * Scans the DOS environment block for the processor's path and asks DOS whether the file at the
 * stored path exists. Both work on one buffer in the resident part, so the check sees whatever the
 * last lookup left there.
 */
#include "runner/command_processor_path.h"

namespace tarsel::runner {

namespace {
constexpr std::size_t kMaxPath = 79;
constexpr std::uint32_t kEnvironmentLimit = 32 * 1024;
}  // namespace

void find_command_processor(RunnerState& s) {
  auto& mem = s.m.memory();
  const auto env = mem.word(machine::linear(s.psp(), machine::psp::kEnvironment));
  std::uint32_t at = machine::linear(env);
  const std::uint32_t end = at + kEnvironmentLimit;
  // An empty string closes the block, so a zero byte where an entry would start ends the scan.
  while (at < end && mem.byte(at) != 0) {
    const auto entry = mem.asciiz(at, end - at);
    at += static_cast<std::uint32_t>(entry.size()) + 1;
    if (entry.compare(0, 8, "COMSPEC=") != 0) continue;
    const auto value = entry.substr(8);
    // Returning here means that a later COMSPEC= entry is not tried.
    if (value.size() > kMaxPath) return;
    s.set_text(resident::kComspec, value, kMaxPath + 1);
    return;
  }
}

int check_command_processor(RunnerState& s) {
  machine::Regs r;
  r.set_ah(0x4E);
  r.cx = 0x27;
  r.ds = s.seg;
  r.dx = resident::kComspec;
  return s.dos(r).carry ? kProcessorNotFound : 0;
}

}  // namespace tarsel::runner
