// The four files of the reports menu for a generated catalogue of a million
// products with memos: the type listing (index build, wrapping, alternate
// file), the disk list, the columnar and the delimited conversion, each
// with the library filter as the menu sets it, and all four in a row.
//
// The catalogue is generated once into $TARSEL_BENCH_DIR (default
// /tmp/tarsel-reports-bench) and reused; $TARSEL_BENCH_RECORDS changes the
// size. bench/reports_baseline.sh sets these figures beside the time cat
// takes to read the table and memo files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "reports/ascii_conversion.h"
#include "reports/disk_list_report.h"
#include "reports/disklist.h"
#include "tests/support/bench_catalogue.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/test_context.h"

namespace tarsel::reports {
namespace {

namespace fs = std::filesystem;

// The catalogue generated on first use, opened as the start-up leaves it.
struct Catalogue {
  Catalogue() {
    generator::CatalogueOptions options;
    options.seed = 42;
    options.deleted_every = 50;
    ctx = testing::make_test_context(testing::bench_catalogue("tarsel-reports-bench", options).dir);
    testing::open_catalogue(*ctx);
  }
  std::unique_ptr<Context> ctx;
};

Catalogue& catalogue() {
  static Catalogue c;
  return c;
}

void library_filter(Context& ctx) { ctx.db.set_filter("disknum<>0"); }

void type_listing(Context& ctx) {
  ctx.db.close_indexes();
  DISKLIST(ctx);
  (void)ctx.console.alternate().close();
}

void disk_list(Context& ctx) {
  library_filter(ctx);
  write_disk_list(ctx, "CREPORT");
  ctx.db.set_filter("");
}

std::uint64_t conversion(Context& ctx, ConversionForm form, std::string_view name) {
  library_filter(ctx);
  const CreatePath path = [&ctx, name] { return ctx.drives.resolve_for_create(name); };
  const std::uint64_t n = write_conversion(ctx.db, form, name, path, FailureSite{nullptr, "CREPORT", 40}).records;
  ctx.db.set_filter("");
  return n;
}

void BM_TypeListing(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  for (auto _ : state) type_listing(ctx);
  state.counters["records"] = static_cast<double>(ctx.db.record_count());
}
BENCHMARK(BM_TypeListing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DiskList(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  for (auto _ : state) disk_list(ctx);
}
BENCHMARK(BM_DiskList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Columnar(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  ctx.db.close_indexes();
  for (auto _ : state) benchmark::DoNotOptimize(conversion(ctx, ConversionForm::kColumnar, kColumnarName));
}
BENCHMARK(BM_Columnar)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Delimited(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  ctx.db.close_indexes();
  for (auto _ : state) benchmark::DoNotOptimize(conversion(ctx, ConversionForm::kDelimited, kDelimitedName));
}
BENCHMARK(BM_Delimited)->Unit(benchmark::kMillisecond)->Iterations(3);

// Choices 1, 2, 3 and 4 of the menu in a row.
void BM_AllFourFiles(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  for (auto _ : state) {
    type_listing(ctx);
    disk_list(ctx);
    conversion(ctx, ConversionForm::kColumnar, kColumnarName);
    conversion(ctx, ConversionForm::kDelimited, kDelimitedName);
  }
}
BENCHMARK(BM_AllFourFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tarsel::reports
