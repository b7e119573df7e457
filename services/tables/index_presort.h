#pragma once
// Indexes of one table sorted side by side: each key expression that reads
// its fields straight from the records (see direct_key.h) is keyed and
// sorted on a thread of its own as soon as this is made, through the
// table's maps; the caller takes each finished index in its own order and
// writes it. The keys are the very bytes an ordinary build gives.
//
// The threads only read the table: it must stay open and unchanged until
// this is destroyed, which waits for them.
#include <cstddef>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "services/tables/index_file.h"
#include "services/tables/table.h"

namespace tarsel::tables {

class IndexPresort {
 public:
  IndexPresort(const Table& table, const std::vector<std::string>& expressions);
  IndexPresort(const IndexPresort&) = delete;
  IndexPresort& operator=(const IndexPresort&) = delete;
  ~IndexPresort();

  // The index of expressions[i] once it is sorted (waits for it); nullopt
  // for an expression that is not a direct key, or when taken before.
  std::optional<IndexFile> take(std::size_t i);

 private:
  const Table& table_;
  std::vector<std::optional<std::future<IndexFile>>> builds_;
};

}  // namespace tarsel::tables
