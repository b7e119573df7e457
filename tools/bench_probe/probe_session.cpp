/*
 * Builds the context that a measure works on, feeds it keys and times a call. The order is
 * context, start-up, keys, operation: the headless terminal belongs to the context, so keys can be
 * queued only once that exists.
 */
#include "tools/bench_probe/probe_session.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/start_up.h"
#include "platform/program_exit.h"
#include "services/screen/keyboard.h"
#include "services/index/index_budget.h"
#include "tests/support/test_context.h"

namespace tarsel::probe {

// The index build's memory budget as the program takes it from its
// environment.
std::unique_ptr<Context> fresh_context(const std::filesystem::path& catalogue_dir) {
  auto ctx = testing::make_test_context(catalogue_dir);
  const char* budget = std::getenv(tables::kIndexMemoryVariable);
  // An unset variable is passed on as nullopt, since a string_view must not be built from a null
  // pointer.
  ctx->db.set_index_memory(tables::index_memory_budget(budget ? std::optional<std::string_view>(budget) : std::nullopt));
  return ctx;
}

void run_start_up(Context& ctx) { app::start_up(ctx, {"C:\\tarsel"}); }

std::unique_ptr<Context> started(const std::filesystem::path& catalogue_dir) {
  auto ctx = fresh_context(catalogue_dir);
  run_start_up(*ctx);
  return ctx;
}

void type_keys(Context& ctx, std::string_view keys) { testing::headless(ctx).type(keys); }

void until_keys_run_out(const std::function<void()>& operation) {
  // Running out of keys and the program's own exit both count as a normal end; other exceptions go
  // on to the caller.
  try {
    operation();
  } catch (const screen::InputExhausted&) {
  } catch (const ProgramExit&) {
  }
}

double milliseconds(const std::function<void()>& operation) {
  // The steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  operation();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace tarsel::probe
