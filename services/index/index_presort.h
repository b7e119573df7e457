#pragma once
// Indexes of one table sorted side by side: each key expression that reads
// its fields straight from the records (see direct_key.h) is keyed and
// sorted as soon as this is made, through the table's maps, on threads of
// its own (the cores are shared out among the builds); the caller takes
// each finished index in its own order and writes it. The keys are the very bytes an ordinary build gives.
//
// They are sorted side by side only when all of them fit in `budget`
// bytes together (see index_budget.h); otherwise none is, and each is
// built in its turn within the budget.
//
// The threads only read the table: it must stay open and unchanged until
// this is destroyed, which waits for them.
#include <cstddef>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "services/index/index_file.h"
#include "services/tables/table.h"

namespace tarsel::tables {

class IndexPresort {
 public:
  IndexPresort(const Table& table, const std::vector<std::string>& expressions, std::size_t budget);
  IndexPresort(const IndexPresort&) = delete;
  IndexPresort& operator=(const IndexPresort&) = delete;
  ~IndexPresort();

  // The index of expressions[i] once it is sorted (waits for it); nullopt
  // for an expression that is not a direct key, or when taken before.
  std::optional<IndexFile> take(std::size_t i);

  // The threads of each of the builds whose keys have these widths, on
  // `cores` cores: an even share each (at least 1), the cores left over to
  // the widest keys.
  static std::vector<std::size_t> threads_of_builds(const std::vector<std::size_t>& widths,
                                                    std::size_t cores);

 private:
  const Table& table_;
  std::vector<std::optional<std::future<IndexFile>>> builds_;
};

}  // namespace tarsel::tables
