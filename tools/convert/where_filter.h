#pragma once
// --where EXPR: the records for which a dBASE expression is true, tested by
// the table services' own expression evaluator, as the program tests its
// filters (exactness off, names of fields without regard to case, memo
// fields as their texts, no memory values). The text is checked before any
// record is read: one that does not compile, names no field of the table or
// gives no logical value is a command-line error that says where. Each
// thread tests through its own copy (a compiled expression keeps state while
// it is evaluated); a record whose test fails (a function given a value it
// cannot take) is not written, and the first such failure is kept to be said.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/expr/expr_expression.h"
#include "services/tables/memory.h"
#include "tools/convert/source_table.h"

namespace tarsel::convert {

// The fields of one record of a SourceTable as an expression sees them. The
// memo file's pages under the memos read go once a megabyte of them lies
// behind (a page let go of is read again when touched), so that a test of
// every record's memos keeps little of the memo file resident.
class SourceScope : public tables::Scope {
 public:
  explicit SourceScope(const SourceTable& source) : source_(source) {}
  void stand_on(std::string_view record) { record_ = record; }

  int field_slot(std::string_view name) const override { return source_.table.field_index(name); }
  tables::Value field_value(int slot) const override;
  std::string_view field_bytes(int slot) const override;
  unsigned binding_generation() const override { return 1; }
  tables::Memory& memory() override { return memory_; }
  const tables::Memory& memory() const override { return memory_; }
  bool exact() const override { return false; }

 private:
  void note_memo(std::string_view text) const;
  static constexpr std::size_t kMemoBytesBehind = std::size_t{1} << 20;

  const SourceTable& source_;
  std::string_view record_;
  tables::Memory memory_;
  mutable std::string_view first_memo_, last_memo_;  // the span read since the last release
};

// What the tests of every thread found: how many records' tests failed, and the first failure.
class WhereFailures {
 public:
  void add(std::uint32_t recno, const std::string& what);
  std::uint64_t count() const;
  // "record 12: ..." for the first failure in record order.
  std::string first() const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t count_ = 0;
  std::uint32_t first_record_ = 0;
  std::string first_what_;
};

class WhereTest {
 public:
  // The test of `text` on `source`, or nullopt with `error` set ("--where:
  // syntax error: ... at column 12", "--where: no field NAMX in T.DBF").
  static std::optional<WhereTest> compile(const std::string& text, const SourceTable& source,
                                          WhereFailures& failures, std::string& error);
  // Another thread's copy.
  WhereTest copy() const;
  bool keeps(std::uint32_t recno, std::string_view record);

 private:
  WhereTest(const std::string& text, const SourceTable& source, WhereFailures& failures);
  const SourceTable* source_;
  WhereFailures* failures_;
  std::unique_ptr<tables::Expression> expression_;
  std::unique_ptr<SourceScope> scope_;
};

}  // namespace tarsel::convert
