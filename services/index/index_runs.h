#pragma once
// An index build whose keys do not fit in its memory budget, as an
// external merge sort: the keys are made and sorted a chunk of records at
// a time (each chunk as large as the budget allows, sorted as an in-memory
// build sorts), each chunk is written as a sorted run to a temporary file
// beside the index, and the runs are merged into the index file through a
// small heap (the record numbers, which follow all the keys in the file,
// go to a second such file and are copied in after the last key). Equal keys stay in record order: within a run the sort keeps
// it, and across runs the heap takes the earlier run first. The file is
// byte for byte the one an in-memory build writes.
//
// The run file is named as the index's own temporary files are and is
// unlinked as soon as it is created, so it leaves nothing behind on any
// ending, a kill included. Every write to it asks the index's faults, and a
// failure is reported as a failure to write the index.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_faults.h"
#include "platform/status.h"
#include "services/index/index_file.h"
#include "services/index/index_key.h"

namespace tarsel::tables {

struct RunsBuild {
  std::string expression;
  KeyType type = KeyType::kText;
  std::size_t width = 0;
  std::size_t records = 0;  // the records 1..records are indexed
  std::size_t threads = 1;
  std::size_t budget = 0;   // bytes
  // Writes the keys of records from + 1 .. to at `out`, `width` bytes each.
  std::function<void(std::size_t from, std::size_t to, char* out)> keys_of;
};

// The records of one run for this budget and width (at least 1).
std::size_t run_records(std::size_t budget, std::size_t width);
// The merged entries written to the index at a time (at least 1): each
// such block is two writes, its keys to the index and its record numbers
// to a file of their own, which is copied in at the end in one more.
std::size_t written_block_entries(std::size_t budget, std::size_t width);

// Writes the index of `build` to `path` (through a temporary file, as
// IndexFile::write does).
Status write_index_through_runs(const std::filesystem::path& path, const RunsBuild& build,
                                platform::FileFaults* faults);
// The same, leaving the index whole in its temporary to be put in place
// later; the runs are gone when this returns.
WrittenIndex written_through_runs(const std::filesystem::path& path, const RunsBuild& build,
                                  platform::FileFaults* faults);

}  // namespace tarsel::tables
