#pragma once
// A pass over the records of a work area's order (record order, or index
// order from a position on), on several threads (see ordered_pass.h): each
// thread takes the next chunk of positions, tests the filter with a
// compiled copy of its own and makes the line of each admitted record; the
// calling thread writes the lines in order. In index order on a few cores
// the lines are made ahead in rounds, each thread reading the records of
// its part of the table in the order of the file (record_pass.cpp), and
// then written in index order: the same lines, the same failures.
//
// An index entry naming no record is passed over, as the ordinary skip does.
// A filter test or a line that fails stops the pass: run_record_pass()
// returns that position, after the lines before it are written, and the
// caller goes on from there the ordinary way (which meets the failure again
// and reports it as always). The threads only read: nothing may change the
// table, the index or the memory values until it returns.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "services/tables/ordered_pass.h"

namespace tarsel::tables {

class Expression;
class IndexFile;
class Memory;
class Scope;
class Table;

struct PassOrder {
  const Table& table;
  const IndexFile* index = nullptr;  // record order when null
  std::size_t from = 0;              // the first position
  const Expression* filter = nullptr;
  Memory* memory = nullptr;  // the caller's scope's, for the filter
  bool exact = false;
};

struct PassOptions {
  unsigned threads = pass_threads();
  // 0: kRecordChunk in record order; in index order the positions of a
  // round, as many as the lines made ahead of their turn may hold.
  std::size_t chunk_positions = 0;
  std::size_t window = 0;  // chunks made ahead of the one written (0: as ordered_pass.h says)
  // In index order: the bytes of lines made ahead of their turn, all
  // threads together (0: record_pass.cpp's kLinesAhead).
  std::size_t lines_ahead = 0;
};

inline constexpr std::size_t kRecordChunk = 4096;
inline constexpr std::size_t kPassThrough = static_cast<std::size_t>(-1);

// A report's line of one record: appends it to `line` and names its group
// in `group` (a report without groups leaves it empty); false when the
// record has no line. The same step makes the lines of the pass and those
// of the single steps after it.
using MakeLine = std::function<bool(const Scope& record, std::string& line, std::string_view& group)>;

// Returns kPassThrough when every position was passed, else the position to
// go on from.
std::size_t run_record_pass(const PassOrder& order, const PassOptions& options, const MakeLine& make_line,
                            const WriteLines& write);

}  // namespace tarsel::tables
