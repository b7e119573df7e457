// The table engine on a generated catalogue of a million records with
// memos: building the name index, seeking in it, opening it, the
// free-text filter of the main menu over the whole table (on every core,
// and its look at the records alone on one thread); and the sort of
// an index build on a million random keys, on one thread and on every core.
//
// The catalogue is generated once into $TARSEL_BENCH_DIR (default
// /tmp/tarsel-tables-bench) and reused; $TARSEL_BENCH_RECORDS changes the
// size. NAMEKEYS.TXT beside it holds the name keys, one a line, for the
// sort baseline of bench/tables_baseline.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/cores.h"
#include "platform/drives.h"
#include "services/tables/database.h"
#include "services/tables/dbf_number.h"
#include "services/tables/gathered_reads.h"
#include "services/tables/record_scope.h"
#include "services/tables/search_look.h"
#include "tests/support/bench_catalogue.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFreeTextFilter =
    "text$uppe(name+vendor+phones+catname+address1+address2+address3+country+price+type+descriptio+advert)";

void write_name_keys(Database& db, const fs::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const int name = db.field_slot("NAME");
  for (db.go_top(); !db.eof(); db.skip()) {
    out << util::upper_ascii(db.field_bytes(name)) << '\n';
  }
}

// The catalogue, generated on first use, and a Database standing in it;
// the upper-cased names beside it in NAMEKEYS.TXT for the sort baseline.
struct Catalogue {
  Catalogue() {
    db.use("TARSEL");
    if (generated_now || !fs::exists(dir / "NAMEKEYS.TXT")) write_name_keys(db, dir / "NAMEKEYS.TXT");
  }
  static testing::BenchCatalogue generate() {
    generator::CatalogueOptions options;
    options.seed = 42;
    return testing::bench_catalogue("tarsel-tables-bench", options);
  }
  testing::BenchCatalogue generated = generate();
  fs::path dir = generated.dir;
  bool generated_now = generated.generated_now;
  platform::Drives drives = platform::Drives::from_environment(
      [](const std::string&) { return std::optional<std::string>(); }, dir);
  Database db{drives};
};

Catalogue& catalogue() {
  static Catalogue c;
  return c;
}

void BM_BuildNameIndex(benchmark::State& state) {
  Database& db = catalogue().db;
  for (auto _ : state) db.build_index("uppe(name)", "NAME");
  state.counters["records"] = db.record_count();
}
BENCHMARK(BM_BuildNameIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenNameIndex(benchmark::State& state) {
  Database& db = catalogue().db;
  if (!fs::exists(catalogue().dir / "NAME.NTX")) db.build_index("uppe(name)", "NAME");
  for (auto _ : state) db.set_index("NAME");
  const IndexFile* index = db.area().index();
  state.counters["index_MB"] =
      static_cast<double>(index->size() * (index->key_width() + sizeof(std::uint32_t))) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OpenNameIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeekName(benchmark::State& state) {
  Database& db = catalogue().db;
  db.set_index("NAME");
  std::vector<std::string> sought;
  const int name = db.field_slot("NAME");
  for (std::uint32_t r = 1; r <= db.record_count(); r += db.record_count() / 1000 + 1) {
    db.go_to(r);
    sought.push_back(util::upper_ascii(db.field_bytes(name).substr(0, 7)));
  }
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    found += db.seek(Value::text(sought[i++ % sought.size()]));
    benchmark::DoNotOptimize(db.recno());
  }
  if (found == 0) state.SkipWithError("no seek found its key");
}
BENCHMARK(BM_SeekName)->Unit(benchmark::kMicrosecond);

void BM_FreeTextFilterPass(benchmark::State& state) {
  Database& db = catalogue().db;
  db.close_indexes();
  db.memory().set("TEXT", Value::text("QXZJ"));  // in no record: the pass reads every one
  db.set_filter(kFreeTextFilter);
  for (auto _ : state) {
    db.go_top();
    if (!db.eof()) state.SkipWithError("the filter admitted a record");
  }
  db.set_filter("");
  state.counters["records"] = db.record_count();
}
BENCHMARK(BM_FreeTextFilterPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// The look that answers the free-text filter (search_look.h), over every
// record on this thread: the records and memos read from the files, each
// memo scanned for its end and the text's rarest pair.
void BM_FreeTextLookOneThread(benchmark::State& state) {
  Database& db = catalogue().db;
  const Table& table = db.area().table();
  db.memory().set("TEXT", Value::text("QXZJ"));
  RecordScope scope(table, db.memory(), false);
  scope.stand_on(1);
  const std::optional<SoleSearch> search = Expression::compile(kFreeTextFilter).sole_search(scope);
  if (!search) {
    state.SkipWithError("the filter is not one search");
    return;
  }
  const std::uint32_t count = table.record_count();
  std::uint32_t left = 0;
  for (auto _ : state) {
    SearchLook look(table, *search);
    for (std::uint32_t r = 1; r <= count; ++r) left += !look.rules_out(r, count);
  }
  if (left != 0) state.SkipWithError("the look left a record");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(table.file_bytes().size() + table.memo_bytes().size()));
}
BENCHMARK(BM_FreeTextLookOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);

// A pass in the order of the name index (the records in no order of the
// file) making a line of each record's name and description, as the type
// listing does: its records and memos are read many at a time.
void BM_IndexOrderPass(benchmark::State& state) {
  Database& db = catalogue().db;
  if (!fs::exists(catalogue().dir / "NAME.NTX")) db.build_index("uppe(name)", "NAME");
  db.set_index("NAME");
  const int name = db.field_slot("NAME"), description = db.field_slot("DESCRIPTIO");
  const MakeLine make_line = [&](const Scope& record, std::string& line, std::string_view&) {
    line += record.field_bytes(name);
    line += record.field_bytes(description);
    return true;
  };
  std::uint64_t bytes = 0;
  const WriteLines write = [&](std::string_view, std::string_view text, std::uint64_t) { bytes += text.size(); };
  for (auto _ : state) {
    db.go_top();
    db.pass(make_line, write);
  }
  db.close_indexes();
  state.counters["records"] = db.record_count();
  state.counters["line_MB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / (1 << 20);
}
BENCHMARK(BM_IndexOrderPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// Disk numbers as a listing reads and prints them: a stored whole number
// parsed, then printed in three columns.
void BM_WholeNumberFieldToText(benchmark::State& state) {
  std::vector<std::string> stored;
  for (int i = 0; i < 1000; ++i) stored.push_back(std::string(i % 3, ' ') + std::to_string(i % 121));
  std::size_t bytes = 0, i = 0;
  for (auto _ : state) {
    const std::string text = format_number(dbf_number_or_zero(stored[i++ % stored.size()]), 3, 0);
    bytes += text.size();
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_WholeNumberFieldToText);

// Pieces of 323 bytes, 512 at a time, `spacing` bytes apart in a file of
// 64 MB: the reads of a sweep's records at its density.
void BM_GatheredReads(benchmark::State& state) {
  const fs::path file = catalogue().dir / "GATHER.BIN";
  constexpr std::size_t kFile = std::size_t{64} << 20;
  if (!fs::exists(file) || fs::file_size(file) != kFile) std::ofstream(file, std::ios::binary) << std::string(kFile, 'g');
  MappedFile mapped;
  if (!mapped.open(file).ok()) return state.SkipWithError("cannot open");
  const auto spacing = static_cast<std::uint64_t>(state.range(0));
  std::vector<GatheredReads::Piece> pieces(512);
  GatheredReads reads;
  std::uint64_t at = 0, pieces_read = 0;
  for (auto _ : state) {
    for (GatheredReads::Piece& p : pieces) p = {(at += spacing) % (kFile - 323 - spacing * 512), 323};
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    reads.read(mapped, pieces);
    benchmark::DoNotOptimize(reads.from(511).data());
    pieces_read += pieces.size();
  }
  state.counters["pieces/s"] = benchmark::Counter(static_cast<double>(pieces_read), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GatheredReads)->Arg(323)->Arg(3230)->Arg(32300);

// A million keys of `width` bytes: with `shared`, each one of 600 keys
// (as the type and disk keys of a catalogue are, many records to a key);
// else of random letters, nearly all different (as names are).
const std::string& random_keys(std::size_t width, bool shared) {
  static std::map<std::pair<std::size_t, bool>, std::string> made;
  std::string& keys = made[{width, shared}];
  if (keys.empty()) {
    constexpr std::size_t kKeys = 1'000'000;
    std::mt19937 random(static_cast<unsigned>(width));
    std::string letters((shared ? 600 : kKeys) * width, ' ');
    for (char& c : letters) c = static_cast<char>('A' + random() % 26);
    keys.resize(kKeys * width);
    for (std::size_t i = 0; i < kKeys; ++i)
      std::memcpy(keys.data() + i * width, letters.data() + (shared ? random() % 600 : i) * width, width);
  }
  return keys;
}

// Arguments: the key width (one word, up to 32 bytes, longer), shared
// keys or different ones, and the threads (0 for every core).
void BM_SortIndexKeys(benchmark::State& state) {
  const auto width = static_cast<std::size_t>(state.range(0));
  const std::size_t threads =
      state.range(2) ? static_cast<std::size_t>(state.range(2)) : platform::usable_cores();
  const std::string& keys = random_keys(width, state.range(1) != 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(IndexFile::from_keys("k", KeyType::kText, width, keys, threads));
  state.counters["threads"] = static_cast<double>(threads);
}
BENCHMARK(BM_SortIndexKeys)
    ->ArgsProduct({{8, 18, 31, 40}, {1, 0}, {1, 0}})
    ->ArgNames({"width", "shared", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace tarsel::tables
