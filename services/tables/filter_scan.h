#pragma once
// Scanning ahead for the next record a filter may admit, in record order,
// on several threads at once: the records between are tested in chunks,
// each thread with its own compiled copy of the filter and a view of the
// record straight from the table's maps; a filter that is one search of
// the fields is looked at first by each thread in records and memos it
// reads from the files itself (search_look.h), and only the records the
// look leaves are tested. A position it returns is one the filter admitted
// there, or one whose test failed (an error); the caller tests that record
// again the ordinary way, which gives the one answer and the one error a
// test of each record in turn would give. Everything before it the filter
// rejected.
//
// The threads only read: the table, the memory values and the filter's
// text must not change while a scan runs (the caller waits for it).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/expr/expr_expression.h"
#include "services/tables/memory.h"
#include "services/tables/table.h"

namespace tarsel::tables {

struct ScanAhead {
  // Threads that test records; 0 leaves each test to the caller. One
  // thread pays on one core too: a search's look reads the records in
  // large pieces.
  unsigned threads = 0;
  // Records one thread tests before it takes the next chunk.
  std::uint32_t chunk_records = 2048;
  // Records the caller tests one by one before a scan pays off.
  std::uint32_t tested_first = 256;
};

// Threads on this machine's cores, in chunks of the default size.
ScanAhead machine_scan_ahead();

class FilterScan {
 public:
  FilterScan(std::string filter_text, ScanAhead ahead) : text_(std::move(filter_text)), ahead_(ahead) {}


  // The first record number in [first, last] that the filter may admit,
  // or last + 1 when it rejects them all. `memory` and `exact` are those
  // of the scope the filter is tested in.
  std::uint32_t first_candidate(const Table& table, Memory& memory, bool exact, std::uint32_t first,
                                std::uint32_t last);

 private:
  std::string text_;
  ScanAhead ahead_;
  std::vector<std::unique_ptr<Expression>> copies_;  // one per thread, compiled once
};

}  // namespace tarsel::tables
