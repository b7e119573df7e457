#pragma once
// A fresh Context for tests: drive C: mapped to a directory of the test's
// own (current directory its root), a headless terminal whose script the
// test fills, no printer. The console is attached to the terminal.
#include <filesystem>
#include <map>
#include <memory>

#include "platform/headless_terminal.h"
#include "services/context.h"

namespace tarsel::testing {

std::unique_ptr<Context> make_test_context(const std::filesystem::path& drive_c, bool color = true);
// Gives the context drives mapped to host directories ({'C', dir}, {'D', dir2})
// with `cwd` as the host's working directory.
void map_drives(Context& ctx, const std::map<char, std::filesystem::path>& roots,
                const std::filesystem::path& cwd);
// The headless terminal of a context made by make_test_context.
platform::HeadlessTerminal& headless(Context& ctx);

}  // namespace tarsel::testing
