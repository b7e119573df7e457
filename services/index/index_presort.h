#pragma once
// Indexes of one table built side by side: each key expression that reads
// its fields straight from the records (see direct_key.h) is keyed and
// sorted as soon as this is made, through the table's maps, on threads of
// its own (the cores are shared out among the builds); the caller takes
// each finished index in its own order, and writes it or puts it in place.
// The keys are the very bytes an ordinary build gives.
//
// When all of them fit in `budget` bytes together (see index_budget.h),
// each is sorted in memory: by a worker of its own when there are as many
// cores as builds, else by one worker for each core, which sorts its builds
// one after the other in the same buffers. Otherwise each is built through sorted runs on
// disk (see index_runs.h) on its share of the budget, the shares in
// proportion to what a run of one record takes, so that every build's runs
// cover the same records: their pages are let go of once every build has
// keyed them.
//
// An index whose file is named in `files` is also written whole to its
// temporary file and synced there (WrittenIndex), so that the caller only
// puts it in place, in its own order; through runs, an index whose file is
// not named is left to be built in its turn.
//
// The threads only read the table: it must stay open and unchanged until
// this is destroyed, which waits for them.
#include <cstddef>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "services/index/direct_key.h"
#include "services/index/index_file.h"
#include "services/tables/table.h"

namespace tarsel::tables {

// Where the builds write: the file of each expression's index (nullopt:
// none is written ahead), and the faults their writes ask.
struct IndexTargets {
  std::vector<std::optional<std::filesystem::path>> files;
  platform::FileFaults* faults = nullptr;
};

// One index built ahead, of keys of this type and width: sorted in memory
// (and then perhaps written), or written through runs; either written one
// waits to be put in place. Neither when none was built.
struct PresortedIndex {
  KeyType type = KeyType::kText;
  std::size_t width = 0;
  std::optional<IndexFile> sorted;
  std::optional<WrittenIndex> written;
};

class IndexPresort {
 public:
  // `cores`: the cores the builds share (0: those this process may run on).
  IndexPresort(const Table& table, const std::vector<std::string>& expressions, std::size_t budget,
               IndexTargets targets = {}, std::size_t cores = 0);
  IndexPresort(const IndexPresort&) = delete;
  IndexPresort& operator=(const IndexPresort&) = delete;
  ~IndexPresort();

  // The index of expressions[i] once it is built (waits for it); empty for
  // an expression built by none, or when taken before.
  PresortedIndex take(std::size_t i);

  // The threads of each of the builds whose keys have these widths, on
  // `cores` cores: an even share each (at least 1), the cores left over to
  // the widest keys.
  static std::vector<std::size_t> threads_of_builds(const std::vector<std::size_t>& widths,
                                                    std::size_t cores);
  // The builds whose keys have these widths shared out among the workers on
  // `cores` cores (one for each build, or one for each core when there are
  // fewer): each worker's builds, the widest first; each build, from the
  // widest on, goes to the worker with the fewest bytes of keys so far.
  static std::vector<std::vector<std::size_t>> workers_of_builds(const std::vector<std::size_t>& widths,
                                                                 std::size_t cores);

  class StretchesKeyed;

 private:
  void sort_in_memory(const std::vector<std::optional<DirectKey>>& keys,
                      const std::vector<std::string>& expressions, const IndexTargets& targets,
                      std::size_t cores);
  void build_through_runs(const std::vector<std::optional<DirectKey>>& keys,
                          const std::vector<std::string>& expressions, std::size_t budget,
                          const IndexTargets& targets, std::size_t cores);

  const Table& table_;
  std::unique_ptr<StretchesKeyed> keyed_;
  std::vector<std::optional<std::future<PresortedIndex>>> builds_;
  std::vector<std::future<void>> workers_;
};

}  // namespace tarsel::tables
