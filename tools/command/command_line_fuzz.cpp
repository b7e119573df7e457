// Fuzzes the command processor's line parser: the input is one command
// line. A line that parses must give stages that each have a command word,
// and every redirection must name a target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/command/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const tarsel::command::ParsedLine parsed = tarsel::command::parse_command_line(line);
  if (!parsed.ok()) return 0;
  for (const auto& stage : parsed.stages) {
    if (stage.words.empty()) std::abort();
    if (stage.input && stage.input->empty()) std::abort();
    if (stage.output && stage.output->target.empty()) std::abort();
  }
  return 0;
}
