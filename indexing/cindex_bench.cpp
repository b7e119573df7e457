// CINDEX on a generated catalogue of a million products: all seven index
// files, the progress line and the activation of NAME.NTX, as choice 9 of
// the main menu and a start-up without indexes run it; and, for scale, the
// one name index alone.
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
#include "services/tables/table_writer.h"
#include "tools/generator/catalogue_generator.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/test_context.h"

namespace tarsel::indexing {
namespace {

namespace fs = std::filesystem;

std::uint32_t bench_records() {
  const char* n = std::getenv("TARSEL_BENCH_RECORDS");
  return n ? static_cast<std::uint32_t>(std::strtoul(n, nullptr, 10)) : 1000000u;
}

fs::path bench_dir() {
  const char* d = std::getenv("TARSEL_BENCH_DIR");
  return d ? fs::path(d) : fs::temp_directory_path() / "tarsel-cindex-bench";
}

void write_types(const fs::path& dir) {
  tables::TableWriter w;
  if (!w.create(dir / "DBTYPES.DBF", {{"TYPE", 'C', 10, 0, 0}, {"DEFINITION", 'M', 10, 0, 0}}).ok())
    std::abort();
  for (const char* t : {"Shareware", "Freeware", "PD", "Demo", "Commercial", "Crippled", "Beta", "Nagware",
                        "Postcard", "Donation", "Trial", "Lite"}) {
    w.set("TYPE", tables::Value::text(t));
    w.set("DEFINITION", tables::Value::text(std::string("Products of type ") + t));
    w.add_record();
  }
  if (!w.finish().ok()) std::abort();
}

// The catalogue, generated on first use, open in its work areas.
struct Catalogue {
  Catalogue() {
    const fs::path dir = bench_dir();
    fs::create_directories(dir);
    const std::string stamp = std::to_string(bench_records());
    std::string have;
    std::getline(std::ifstream(dir / "GENERATED") >> std::ws, have);
    if (have != stamp) {
      generator::CatalogueOptions options;
      options.records = bench_records();
      options.seed = 7;
      if (!generator::write_catalogue(dir / "TARSEL.DBF", options).ok()) std::abort();
      write_types(dir);
      std::ofstream(dir / "GENERATED") << stamp << '\n';
    }
    ctx = testing::make_test_context(dir);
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

void BM_NameIndexAlone(benchmark::State& state) {
  Context& ctx = *catalogue().ctx;
  ctx.db.select(1);
  for (auto _ : state) ctx.db.build_index("uppe(name)", "NAME");
}
BENCHMARK(BM_NameIndexAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tarsel::indexing
