/*
 * Lowers the shared index budget for one build; the guard is armed before the change, so an
 * exception from build_index restores it too.
 */
#include "reports/scratch_index.h"

#include <algorithm>

#include "util/scope_exit.h"

namespace tarsel::reports {

void build_scratch_index(tables::Database& db, std::string_view key, std::string_view name) {
  const std::size_t budget = db.index_memory();
  const util::ScopeExit give_back([&db, budget] { db.set_index_memory(budget); });
  db.set_index_memory(std::min(budget, kScratchIndexMemory));
  db.build_index(key, name);
}

}  // namespace tarsel::reports
