/*
 * Adds up the problems of decoded records and keeps the place of the first bad value, so that
 * notes taken apart can be joined into one.
 */
#include "tools/convert/value_notes.h"

namespace tarsel::convert {

void ValueNotes::note(std::uint32_t recno, const RecordCells& cells) {
  memos_unread += cells.memo_unread() ? 1 : 0;
  undefined_bytes += cells.undefined_bytes();
  for (const FieldProblem& p : cells.problems()) {
    if (p.memo) continue;
    // The count before the increment is tested, so the first value noted is kept.
    if (bad_values++ == 0) first_record = recno, first_field = p.field, first_what = p.what;
  }
}

void ValueNotes::join(const ValueNotes& other) {
  // With no bad values yet, first_record means nothing and is not compared.
  if (other.bad_values > 0 && (bad_values == 0 || other.first_record < first_record))
    first_record = other.first_record, first_field = other.first_field, first_what = other.first_what;
  bad_values += other.bad_values;
  memos_unread += other.memos_unread;
  undefined_bytes += other.undefined_bytes;
}

}  // namespace tarsel::convert
