#pragma once
// A run of the program on a catalogue directory for the probe: a fresh
// context whose drive C: is the directory (program directory C:\), a
// headless terminal fed with scripted keys, and the start-up done.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "services/context.h"

namespace tarsel::probe {

// A context on `catalogue_dir` before the start-up.
std::unique_ptr<Context> fresh_context(const std::filesystem::path& catalogue_dir);
// Runs the start-up sequence of the program started as C:\tarsel.
void run_start_up(Context& ctx);
// fresh_context() with the start-up done.
std::unique_ptr<Context> started(const std::filesystem::path& catalogue_dir);

// Queues `keys` on the context's headless terminal.
void type_keys(Context& ctx, std::string_view keys);
// Runs `operation`; the end of the scripted keys ends it as a user leaving
// would, and so does the program's exit.
void until_keys_run_out(const std::function<void()>& operation);

// Wall-clock milliseconds that `operation` takes.
double milliseconds(const std::function<void()>& operation);

}  // namespace tarsel::probe
