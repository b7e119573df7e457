// Per-record cost of the free-text filter of the main menu, tested on a
// scope whose records hold the catalogue's twelve searched fields with
// realistic widths (about 270 bytes of character fields and two memos of a
// few hundred bytes). A plain memmem over the same bytes, as a fixed-string
// grep would scan the table and memo files, is shown beside it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "services/expr/expr_expression.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

struct FieldSpec {
  const char* name;
  std::size_t width;  // 0: a memo of varying length
};

constexpr FieldSpec kFields[] = {
    {"NAME", 30},      {"VENDOR", 30},   {"PHONES", 40},  {"CATNAME", 8}, {"ADDRESS1", 30},
    {"ADDRESS2", 30},  {"ADDRESS3", 30}, {"COUNTRY", 20}, {"PRICE", 15},  {"TYPE", 4},
    {"DESCRIPTIO", 0}, {"ADVERT", 0},    {"DISKNUM", 0},
};
constexpr int kTextFields = 12;

const char* const kWords[] = {"disk",  "utility", "Game",   "editor", "shareware", "Fast",  "backup",
                              "print", "Menu",    "memory", "Vendor", "street",    "Suite", "files"};

class CatalogueScope : public Scope {
 public:
  // 8,192 records are about 8 MB, beyond the caches; 256 stay in them.
  explicit CatalogueScope(std::size_t records) {
    std::mt19937 rng(42);
    records_.resize(records);
    for (auto& record : records_) {
      for (int f = 0; f < kTextFields; ++f) {
        const std::size_t width = kFields[f].width ? kFields[f].width : 200 + rng() % 300;
        record.push_back(random_text(rng, width, kFields[f].width != 0));
      }
    }
    memory_.set("TEXT", Value::text("ZZQUUX"));
  }

  void next() { current_ = (current_ + 1) % records_.size(); }
  std::size_t record_bytes() const {
    std::size_t total = 0;
    for (const auto& r : records_)
      for (const auto& f : r) total += f.size();
    return total / records_.size();
  }
  const std::vector<std::string>& record() const { return records_[current_]; }

  int field_slot(std::string_view name) const override {
    for (int f = 0; f < static_cast<int>(std::size(kFields)); ++f)
      if (util::iequals_ascii(kFields[f].name, name)) return f;
    return -1;
  }
  Value field_value(int slot) const override {
    if (slot >= kTextFields) return Value::number(static_cast<double>(current_ % 50), 3, 0);
    return Value::text(records_[current_][static_cast<std::size_t>(slot)]);
  }
  std::string_view field_bytes(int slot) const override {
    return records_[current_][static_cast<std::size_t>(slot)];
  }
  unsigned binding_generation() const override { return 1; }
  Memory& memory() override { return memory_; }
  const Memory& memory() const override { return memory_; }
  bool exact() const override { return false; }

 private:
  static std::string random_text(std::mt19937& rng, std::size_t width, bool padded) {
    std::string s;
    while (s.size() < width) {
      s += kWords[rng() % std::size(kWords)];
      s += ' ';
    }
    s.resize(width);
    if (padded) std::fill(s.begin() + static_cast<long>(width * 2 / 3), s.end(), ' ');
    return s;
  }

  std::vector<std::vector<std::string>> records_;
  std::size_t current_ = 0;
  Memory memory_;
};

constexpr const char* kFreeTextFilter =
    "text$uppe(name+vendor+phones+catname+address1+address2+address3+country+price+type+descriptio+advert)";

void run_filter(benchmark::State& state, const char* needle) {
  CatalogueScope scope(static_cast<std::size_t>(state.range(0)));
  scope.memory().set("TEXT", Value::text(needle));
  const Expression filter = Expression::compile(kFreeTextFilter);
  std::size_t admitted = 0;
  for (auto _ : state) {
    admitted += filter.test(scope) ? 1 : 0;
    scope.next();
  }
  benchmark::DoNotOptimize(admitted);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scope.record_bytes()));
  state.counters["ns/record"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The worst case: the text occurs nowhere, so every byte is examined.
void BM_FreeTextFilterNoMatch(benchmark::State& state) { run_filter(state, "ZZQUUX"); }
BENCHMARK(BM_FreeTextFilterNoMatch)->Arg(256)->Arg(8192);

// A text whose first and last letters are frequent in the records.
void BM_FreeTextFilterFrequentLetters(benchmark::State& state) { run_filter(state, "EDITORS"); }
BENCHMARK(BM_FreeTextFilterFrequentLetters)->Arg(256)->Arg(8192);

// The baseline: a case-sensitive memmem over each field's bytes, the work a
// fixed-string grep does over the same data.
void BM_MemmemBaseline(benchmark::State& state) {
  CatalogueScope scope(static_cast<std::size_t>(state.range(0)));
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& field : scope.record())
      found += memmem(field.data(), field.size(), "ZZQUUX", 6) != nullptr;
    scope.next();
  }
  benchmark::DoNotOptimize(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scope.record_bytes()));
  state.counters["ns/record"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemmemBaseline)->Arg(256)->Arg(8192);

void BM_IndexKeyUpperName(benchmark::State& state) {
  CatalogueScope scope(static_cast<std::size_t>(state.range(0)));
  const Expression key = Expression::compile("uppe(name)");
  for (auto _ : state) {
    benchmark::DoNotOptimize(key.evaluate(scope));
    scope.next();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexKeyUpperName)->Arg(256)->Arg(8192);

void BM_ReportFilterDisknum(benchmark::State& state) {
  CatalogueScope scope(static_cast<std::size_t>(state.range(0)));
  const Expression filter = Expression::compile("disknum<>0");
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.test(scope));
    scope.next();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportFilterDisknum)->Arg(256)->Arg(8192);

}  // namespace
}  // namespace tarsel::tables
