#include "services/index/index_presort.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>

#include "platform/cores.h"
#include "services/index/index_budget.h"
#include "services/index/index_runs.h"
#include "services/index/parallel_keys.h"
#include "services/index/parallel_sort.h"
#include "services/tables/parallel_parts.h"

namespace tarsel::tables {
namespace {

// The file of index i, when it is to be written ahead.
std::optional<std::filesystem::path> file_of(const IndexTargets& targets, std::size_t i) {
  return i < targets.files.size() ? targets.files[i] : std::nullopt;
}

// One build of a worker's, and where its index goes.
struct InMemoryBuild {
  DirectKey key;
  std::string expression;
  std::size_t threads;
  std::optional<std::filesystem::path> file;
  std::promise<PresortedIndex> result;
};

PresortedIndex sorted_direct_keys(const Table& table, const DirectKey& key, const std::string& expression,
                                  std::size_t threads, const std::optional<std::filesystem::path>& file,
                                  platform::FileFaults* faults, SortMemory* memory) {
  // The keys are made as the sort goes. The builds side by side read the
  // same records: the pages are let go of once all of them are done.
  const auto keys_of = [&](std::size_t from, std::size_t to, char* out) {
    direct_keys_of_range(key, table, KeyingOptions{1, false}, from, to, out);
  };
  PresortedIndex index{key.type, key.width,
                       IndexFile::from_keys_of(expression, key.type, key.width, table.record_count(), keys_of,
                                               threads, memory),
                       std::nullopt};
  if (file) index.written = index.sorted->write_ahead(*file, faults);
  return index;
}

}  // namespace

// The stretches of records that the builds through runs key, one run at a
// time: the last build to key a stretch lets go of its pages.
class IndexPresort::StretchesKeyed {
 public:
  StretchesKeyed(const Table& table, std::size_t builds, std::size_t per_run)
      : table_(table), builds_(builds), per_run_(per_run),
        counts_((table.record_count() + per_run - 1) / per_run) {}
  // Records from + 1 .. to, a run's, were keyed by one more build.
  void keyed(std::size_t from, std::size_t to) {
    if (++counts_[from / per_run_] == builds_)
      table_.release_records(static_cast<std::uint32_t>(from + 1), static_cast<std::uint32_t>(to));
  }

 private:
  const Table& table_;
  const std::size_t builds_;
  const std::size_t per_run_;
  std::vector<std::atomic<std::size_t>> counts_;
};

std::vector<std::size_t> IndexPresort::threads_of_builds(const std::vector<std::size_t>& widths,
                                                         std::size_t cores) {
  const std::size_t n = widths.size();
  if (n == 0) return {};
  const std::size_t each = std::max<std::size_t>(1, cores / n);
  std::vector<std::size_t> threads(n, each);
  // The cores left over (fewer than the builds) go to the widest keys,
  // whose sorts take longest.
  std::vector<std::size_t> widest(n);
  std::iota(widest.begin(), widest.end(), 0);
  std::stable_sort(widest.begin(), widest.end(),
                   [&](std::size_t a, std::size_t b) { return widths[a] > widths[b]; });
  for (std::size_t i = 0; each * n + i < cores; ++i) ++threads[widest[i]];
  return threads;
}

IndexPresort::IndexPresort(const Table& table, const std::vector<std::string>& expressions, std::size_t budget,
                           IndexTargets targets, std::size_t cores)
    : table_(table) {
  std::vector<std::optional<DirectKey>> keys;
  std::size_t memory = 0;
  for (const std::string& expression : expressions) {
    keys.push_back(direct_key(expression, table));
    if (keys.back()) memory += in_memory_build_bytes(table.record_count(), keys.back()->width);
  }
  if (cores == 0) cores = platform::usable_cores();
  if (memory <= budget)
    sort_in_memory(keys, expressions, targets, cores);
  else
    build_through_runs(keys, expressions, budget, targets, cores);
}

std::vector<std::vector<std::size_t>> IndexPresort::workers_of_builds(const std::vector<std::size_t>& widths,
                                                                      std::size_t cores) {
  const std::size_t n = widths.size();
  std::vector<std::vector<std::size_t>> workers(std::min(n, std::max<std::size_t>(1, cores)));
  std::vector<std::size_t> widest(n);
  std::iota(widest.begin(), widest.end(), 0);
  std::stable_sort(widest.begin(), widest.end(),
                   [&](std::size_t a, std::size_t b) { return widths[a] > widths[b]; });
  std::vector<std::size_t> bytes(workers.size(), 0);
  for (const std::size_t build : widest) {
    const std::size_t w = static_cast<std::size_t>(std::min_element(bytes.begin(), bytes.end()) - bytes.begin());
    workers[w].push_back(build);
    bytes[w] += widths[build];
  }
  return workers;
}

void IndexPresort::sort_in_memory(const std::vector<std::optional<DirectKey>>& keys,
                                  const std::vector<std::string>& expressions, const IndexTargets& targets,
                                  std::size_t cores) {
  builds_.resize(expressions.size());
  std::vector<std::size_t> direct;
  std::vector<std::size_t> widths;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i]) {
      direct.push_back(i);
      widths.push_back(keys[i]->width);
    }
  const std::vector<std::vector<std::size_t>> workers = workers_of_builds(widths, cores);
  // A worker of each build shares the cores out; workers of several builds
  // have a core each.
  const std::vector<std::size_t> threads = workers.size() == direct.size()
                                               ? threads_of_builds(widths, cores)
                                               : std::vector<std::size_t>(direct.size(), 1);
  const auto working = std::make_shared<std::atomic<std::size_t>>(workers.size());
  for (const std::vector<std::size_t>& worker : workers) {
    std::vector<InMemoryBuild> jobs;
    for (const std::size_t b : worker) {
      const std::size_t i = direct[b];
      InMemoryBuild job{*keys[i], expressions[i], threads_worth(table_.record_count(), threads[b]),
                        file_of(targets, i), {}};
      builds_[i] = job.result.get_future();
      jobs.push_back(std::move(job));
    }
    workers_.push_back(std::async(std::launch::async, [&table = table_, faults = targets.faults, working,
                                                       jobs = std::move(jobs)]() mutable {
      // The sorts' buffers, made once for all the worker's builds.
      SortMemory memory;
      for (InMemoryBuild& job : jobs) {
        if (&job == &jobs.back()) memory.keep_no_more();
        try {
          job.result.set_value(
              sorted_direct_keys(table, job.key, job.expression, job.threads, job.file, faults, &memory));
        } catch (...) {
          job.result.set_exception(std::current_exception());
        }
      }
      // The last worker lets go of the pages of the records all of them
      // read, while the caller puts the indexes in place.
      if (--*working == 0) table.release_records(1, table.record_count());
    }));
  }
}

void IndexPresort::build_through_runs(const std::vector<std::optional<DirectKey>>& keys,
                                      const std::vector<std::string>& expressions, std::size_t budget,
                                      const IndexTargets& targets, std::size_t cores) {
  builds_.resize(expressions.size());
  std::vector<std::size_t> chosen;
  std::vector<std::size_t> widths;
  std::size_t one_record = 0;  // the bytes of a run of one record of every build
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    if (!keys[i] || !file_of(targets, i)) continue;
    chosen.push_back(i);
    widths.push_back(keys[i]->width);
    one_record += run_bytes(1, keys[i]->width);
  }
  if (chosen.empty()) return;
  const std::size_t count = table_.record_count();
  // The same records in every build's run; each build's budget is what its
  // run of them takes.
  const std::size_t per_run = std::max<std::size_t>(1, std::min(budget / one_record, count));
  keyed_ = std::make_unique<StretchesKeyed>(table_, chosen.size(), per_run);
  const std::vector<std::size_t> threads = threads_of_builds(widths, cores);
  for (std::size_t b = 0; b < chosen.size(); ++b) {
    const std::size_t i = chosen[b];
    const DirectKey& key = *keys[i];
    const std::size_t worth = threads_worth(per_run, threads[b]);
    RunsBuild build{expressions[i], key.type, key.width, count, worth, per_run * run_bytes(1, key.width), {}};
    build.keys_of = [&table = table_, &keyed = *keyed_, key, worth](std::size_t from, std::size_t to, char* out) {
      direct_keys_of_range(key, table, KeyingOptions{worth, false}, from, to, out);
      keyed.keyed(from, to);
    };
    builds_[i] = std::async(std::launch::async, [build = std::move(build), file = *file_of(targets, i),
                                                 faults = targets.faults] {
      return PresortedIndex{build.type, build.width, std::nullopt, written_through_runs(file, build, faults)};
    });
  }
}

IndexPresort::~IndexPresort() {
  for (auto& build : builds_)
    if (build && build->valid()) build->wait();
  for (auto& worker : workers_)
    if (worker.valid()) worker.wait();
  // Every record was read through the map: its pages are let go of.
  table_.release_records(1, table_.record_count());
}

PresortedIndex IndexPresort::take(std::size_t i) {
  if (i >= builds_.size() || !builds_[i] || !builds_[i]->valid()) return {};
  return builds_[i]->get();
}

}  // namespace tarsel::tables
