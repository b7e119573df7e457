/*
 * Turns the counts gathered during a conversion into sentences for the user, sorted into damage
 * and notes. The record count of the table comes first, then the values, the memos and the records
 * the --where test failed on; undefined bytes alone go to the notes. A finding with a zero count
 * adds no sentence, so an undamaged table gives an empty damage list, which the caller can test.
 */
#include "tools/convert/damage_summary.h"

#include "tools/convert/table_check.h"

namespace tarsel::convert {
namespace {

// "1 value", "2 values".
std::string count_of(std::uint64_t n, const std::string& one) {
  // Adds a plain s for every count but 1, zero included, so it suits only words with a regular
  // plural.
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// At most one sentence is added, and a cut table takes precedence. A header counting 100 records
// with 90 readable gives "10 of its 100"; with all 100 readable and 103 held, the 3 after them are
// named.
void say_record_count(const SourceTable& s, std::vector<std::string>& damage) {
  const RecordCount count = record_count_of(s);
  const std::uint32_t whole = s.table.record_count();
  if (whole < count.counted)
    damage.push_back(s.shown + " is cut short: " + std::to_string(count.counted - whole) + " of its " +
                     std::to_string(count.counted) + " records could not be read");
  else if (count.held > count.counted)
    damage.push_back(s.shown + ": the header counts " + std::to_string(count.counted) +
                     " records, but the file holds " + std::to_string(count.held) + "; the " +
                     std::to_string(count.held - count.counted) + " after them are not converted");
}

}  // namespace

DamageSummary summarize_damage(const SourceTable& s, const ValueNotes& values, const WhereFailures& where,
                               std::string_view written_as) {
  DamageSummary out;
  say_record_count(s, out.damage);
  // The details of the first bad value are used only behind this test; first_field is an index
  // into the table's fields, so it must have been set by a noted value.
  if (values.bad_values > 0)
    out.damage.push_back(s.shown + ": " + count_of(values.bad_values, "value") +
                         " not in dBASE form, written as " + std::string(written_as) + " (the first: record " +
                         std::to_string(values.first_record) + ", field " +
                         s.table.fields()[static_cast<std::size_t>(values.first_field)].name + ": " +
                         std::string(values.first_what) + "); --check lists them all");
  if (values.memos_unread > 0)
    out.damage.push_back(s.shown + ": the memos of " + std::to_string(values.memos_unread) +
                         " records could not be read in full");
  if (where.count() > 0)
    out.damage.push_back("--where could not be tested on " + count_of(where.count(), "record") +
                         ", which are left out (the first: " + where.first() + ")");
  if (values.undefined_bytes > 0)
    out.notes.push_back(s.shown + ": " + count_of(values.undefined_bytes, "byte") +
                        " of its texts not defined in its code page, written as U+FFFD (--encoding chooses another)");
  return out;
}

}  // namespace tarsel::convert
