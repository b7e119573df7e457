// CINDEX on a generated catalogue of a million products: all seven index
// files, the progress line and the activation of NAME.NTX, as choice 9 of
// the main menu and a start-up without indexes run it; and, for scale, the
// one name index alone; and all seven within a small memory budget.
//
// The catalogue is generated once into $TARSEL_BENCH_DIR (default
// /tmp/tarsel-cindex-bench) and reused; $TARSEL_BENCH_RECORDS changes the
// size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "indexing/cindex.h"
#include "tests/support/bench_catalogue.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/test_context.h"

namespace tarsel::indexing {
namespace {

namespace fs = std::filesystem;

// The catalogue, generated on first use, open in its work areas.
struct Catalogue {
  Catalogue() {
    generator::CatalogueOptions options;
    options.seed = 7;
    ctx = testing::make_test_context(testing::bench_catalogue("tarsel-cindex-bench", options).dir);
    testing::open_catalogue(*ctx);
  }
  std::unique_ptr<Context> ctx;
};

Catalogue& catalogue() {
  static Catalogue c;
  return c;
}

void BM_CindexAllSevenIndexes(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  for (auto _ : state) {
    CINDEX(ctx);
    benchmark::DoNotOptimize(ctx.db.recno());
  }
  state.counters["records"] = static_cast<double>(ctx.db.record_count());
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(ctx.db.record_count()) * 7,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CindexAllSevenIndexes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same within a memory budget too small for the keys, in MB (45 MB at
// a million products is as 448 MB at ten million): the indexes are built
// through sorted runs on disk, side by side.
void BM_CindexWithinABudget(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  const std::size_t budget = ctx.db.index_memory();
  ctx.db.set_index_memory(static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    CINDEX(ctx);
    benchmark::DoNotOptimize(ctx.db.recno());
  }
  ctx.db.set_index_memory(budget);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(ctx.db.record_count()) * 7,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CindexWithinABudget)->Arg(45)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NameIndexAlone(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  ctx.db.select(1);
  for (auto _ : state) ctx.db.build_index("uppe(name)", "NAME");
}
BENCHMARK(BM_NameIndexAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tarsel::indexing
