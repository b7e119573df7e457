/*
 * Turns the options of a run into a test that says of a record whether it is written. open()
 * checks the options against the table and compiles the --where text once; keep() then hands out
 * tests that point back to this object and to the source table, so both must outlive them.
 */
#include "tools/convert/record_choice.h"

#include <memory>

namespace tarsel::convert {

bool RecordChoice::open(const Options& o, const SourceTable& s, std::string& error, Refusal& refusal) {
  source_ = &s;
  skip_deleted_ = o.skip_deleted && !o.byte_exact();
  refusal = Refusal::kNone;
  if (o.library_only) {
    disknum_ = s.table.field_index("DISKNUM");
    if (disknum_ < 0 || s.table.fields()[static_cast<std::size_t>(disknum_)].type != 'N') {
      error = "--library needs a numeric DISKNUM field, and " + s.shown + " has none";
      refusal = Refusal::kTable;
      return false;
    }
  }
  if (!o.where.empty()) {
    where_ = WhereTest::compile(o.where, s, failures_, error);
    if (!where_) {
      refusal = Refusal::kCommandLine;
      return false;
    }
  }
  return true;
}

KeepRecord RecordChoice::keep() const {
  // The thread's own copy of the --where test, shared by the copies of the function.
  std::shared_ptr<WhereTest> where = where_ ? std::make_shared<WhereTest>(where_->copy()) : nullptr;
  return [this, where](std::uint32_t recno, std::string_view record) {
    if (skip_deleted_ && tables::Table::deleted(record)) return false;
    // A DISKNUM of 0 drops the record; without --library disknum_ stays -1, which turns this test
    // off.
    if (disknum_ >= 0 && source_->table.field_value(record, disknum_).as_double() == 0) return false;
    return !where || where->keeps(recno, record);
  };
}

}  // namespace tarsel::convert
