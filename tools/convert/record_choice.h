#pragma once
// Which records a conversion writes: every one, or those whose DISKNUM is
// not 0 (--library); not the deleted ones with --skip-deleted (the text
// forms and SQLite); and those for which --where is true. Each thread gets
// its own test.
#include <optional>
#include <string>

#include "tools/convert/convert_options.h"
#include "tools/convert/parallel_rows.h"
#include "tools/convert/source_table.h"
#include "tools/convert/where_filter.h"

namespace tarsel::convert {

class RecordChoice {
 public:
  enum class Refusal { kNone, kTable, kCommandLine };
  // False with `error` set, and `refusal` saying whether the table (no
  // numeric DISKNUM for --library) or the command line (--where) is at fault.
  bool open(const Options& options, const SourceTable& source, std::string& error, Refusal& refusal);
  // A test for one thread.
  KeepRecord keep() const;
  MakeKeepRecord maker() const {
    return [this] { return keep(); };
  }
  const WhereFailures& where_failures() const { return failures_; }

 private:
  const SourceTable* source_ = nullptr;
  bool skip_deleted_ = false;
  int disknum_ = -1;
  std::optional<WhereTest> where_;
  WhereFailures failures_;
};

}  // namespace tarsel::convert
