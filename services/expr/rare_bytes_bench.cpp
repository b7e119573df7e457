// The first look of the free-text search against the exact search alone,
// on records shaped as the catalogue's: ten character fields cut from one
// record buffer (about 270 bytes) and two memos of a few hundred bytes, with
// a text that occurs nowhere. One figure per kind of scan. And a memo's end
// byte found with the pair in one scan, against finding the end first and
// scanning the text for the pair after.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "services/expr/expr_search.h"
#include "services/expr/rare_bytes.h"

namespace tarsel::tables {
namespace {

constexpr std::size_t kWidths[] = {30, 30, 40, 8, 30, 30, 30, 20, 15, 4};
const char* const kWords[] = {"disk",  "utility", "GAME",   "editor", "shareware", "FAST",  "backup", "quiz",
                              "print", "Menu",    "memory", "Vendor", "street",    "Suite", "files",  "Jazz"};

struct Record {
  std::string stored;
  std::vector<std::string> memos;
  std::vector<std::string_view> parts;
};

std::string words(std::mt19937& rng, std::size_t n) {
  std::string s;
  while (s.size() < n) s += std::string(kWords[rng() % std::size(kWords)]) + ' ';
  s.resize(n);
  return s;
}

std::vector<Record> records(std::size_t count) {
  std::mt19937 rng(7);
  std::vector<Record> out(count);
  for (Record& r : out) {
    std::size_t size = 1;
    for (std::size_t w : kWidths) size += w;
    r.stored = " " + words(rng, size - 1) + "        12        34";
    r.memos = {words(rng, 200 + rng() % 300), words(rng, 100 + rng() % 300)};
    std::size_t at = 1;
    for (std::size_t w : kWidths) {
      r.parts.push_back(std::string_view(r.stored).substr(at, w));
      at += w;
    }
    for (const std::string& m : r.memos) r.parts.push_back(m);
  }
  return out;
}

constexpr const char* kNeedle = "QXZJ";

void BM_ExactSearchAlone(benchmark::State& state) {
  const std::vector<Record> rs = records(4096);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    found += occurs_in_join(kNeedle, rs[i].parts, true);
    i = (i + 1) % rs.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactSearchAlone);

// The kind of scan the benchmark's argument names; nothing, and the
// benchmark skipped, where this processor cannot scan so.
std::optional<ScanKind> kind_of(benchmark::State& state) {
  const auto kind = static_cast<ScanKind>(state.range(0));
  if (scan_kind_runs(kind)) return kind;
  state.SkipWithError("this processor cannot scan so");
  return std::nullopt;
}

// One figure per kind of scan.
void every_kind(benchmark::internal::Benchmark* b) {
  for (const ScanKind kind : {ScanKind::kPlain, ScanKind::kSse2, ScanKind::kAvx2}) b->Arg(static_cast<int>(kind));
}

void BM_FirstLookThenExactSearch(benchmark::State& state) {
  const std::optional<ScanKind> kind = kind_of(state);
  if (!kind) return;
  const std::vector<Record> rs = records(4096);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const Record& r = rs[i];
    found += RareBytes(kNeedle, true, *kind).may_occur(r.parts, r.stored) && occurs_in_join(kNeedle, r.parts, true);
    i = (i + 1) % rs.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstLookThenExactSearch)->Apply(every_kind);

// Memos as a memo file holds them: the text, the end bytes, the fill to
// the block's end.
std::vector<std::string> stored_memos(std::size_t count) {
  std::mt19937 rng(11);
  std::vector<std::string> out(count);
  for (std::string& m : out) {
    m = words(rng, 100 + rng() % 900) + "\x1A\x1A";
    m.resize((m.size() + 511) / 512 * 512, '\0');
  }
  return out;
}

// One memo at a time of stored_memos(), each given to `look`, which
// returns what it found (kept, so that the look is not optimised away).
template <typename Look>
void over_stored_memos(benchmark::State& state, Look look) {
  const std::optional<ScanKind> kind = kind_of(state);
  if (!kind) return;
  const std::vector<std::string> memos = stored_memos(4096);
  const RareBytes rare(kNeedle, true, *kind);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    found += look(rare, memos[i]);
    i = (i + 1) % memos.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

void BM_MemoEndThenPair(benchmark::State& state) {
  over_stored_memos(state, [](const RareBytes& rare, const std::string& m) -> std::size_t {
    const void* end = std::memchr(m.data(), 0x1A, m.size());
    const auto size = static_cast<std::size_t>(static_cast<const char*>(end) - m.data());
    return rare.pair_in(std::string_view(m.data(), size));
  });
}
BENCHMARK(BM_MemoEndThenPair)->Apply(every_kind);

void BM_MemoEndAndPairAtOnce(benchmark::State& state) {
  over_stored_memos(state, [](const RareBytes& rare, const std::string& m) -> std::size_t {
    const RareBytes::TextEnd end = rare.scan_to_end(m, 0x1A);
    return end.may_hold + end.end;
  });
}
BENCHMARK(BM_MemoEndAndPairAtOnce)->Apply(every_kind);

}  // namespace
}  // namespace tarsel::tables
