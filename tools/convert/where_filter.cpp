/*
 * Decides, record by record, whether a compiled dBASE expression keeps a record. compile()
 * evaluates the expression once on a blank record, so mistakes in its text surface before real
 * data is read; keeps() then points the scope at a record's bytes and evaluates, and the scope
 * answers for fields by slot. Copies share the source table and the failure tally, while each has
 * its own expression and scope.
 */
#include "tools/convert/where_filter.h"

namespace tarsel::convert {

// Memo fields go through field_bytes, so their reads count towards the release of memo pages too.
tables::Value SourceScope::field_value(int slot) const {
  const tables::DbfField& f = source_.table.fields()[static_cast<std::size_t>(slot)];
  if (record_.empty()) return source_.table.blank_value(slot);
  if (f.type == 'M') return tables::Value::text(std::string(field_bytes(slot)));
  if (f.type == 'C' || f.type == 'V') return tables::Value::text(std::string(source_.value_bytes(record_, slot)));
  return source_.table.field_value(record_, slot);
}

std::string_view SourceScope::field_bytes(int slot) const {
  const tables::DbfField& f = source_.table.fields()[static_cast<std::size_t>(slot)];
  if (record_.empty()) return {};
  if (f.type != 'M') return source_.value_bytes(record_, slot);
  if (!source_.memo.is_open()) return {};
  const auto block = tables::memo_field_block(source_.table.raw_field(record_, slot), source_.version.visual_foxpro);
  const std::string_view text = block ? source_.memo.read(*block).text : std::string_view();
  note_memo(text);
  return text;
}

// The span runs from the lowest text start to the end of the highest, whatever the order of
// reading, so gaps count: short memos at offsets 0 and 1,100,000 already pass the 1,048,576 limit.
void SourceScope::note_memo(std::string_view text) const {
  if (text.empty()) return;
  if (first_memo_.empty() || text.data() < first_memo_.data()) first_memo_ = text;
  if (last_memo_.empty() || text.data() > last_memo_.data()) last_memo_ = text;
  if (static_cast<std::size_t>(last_memo_.data() + last_memo_.size() - first_memo_.data()) < kMemoBytesBehind) return;
  source_.memo.release(first_memo_, last_memo_);  // the texts stay readable: their pages come back when touched
  first_memo_ = last_memo_ = {};
}

// Threads report in any order; failures at records 40, 12 and 30 leave 12 as the first.
void WhereFailures::add(std::uint32_t recno, const std::string& what) {
  const std::lock_guard lock(mutex_);
  if (count_++ == 0 || recno < first_record_) first_record_ = recno, first_what_ = what;
}

std::uint64_t WhereFailures::count() const {
  const std::lock_guard lock(mutex_);
  return count_;
}

std::string WhereFailures::first() const {
  const std::lock_guard lock(mutex_);
  return "record " + std::to_string(first_record_) + ": " + first_what_;
}

WhereTest::WhereTest(const std::string& text, const SourceTable& source, WhereFailures& failures)
    : source_(&source),
      failures_(&failures),
      expression_(std::make_unique<tables::Expression>(tables::Expression::compile(text))),
      scope_(std::make_unique<SourceScope>(source)) {}

std::optional<WhereTest> WhereTest::compile(const std::string& text, const SourceTable& source,
                                            WhereFailures& failures, std::string& error) {
  try {
    WhereTest test(text, source, failures);
    // A blank record shows a name that is no field, and a result that is no logical value.
    test.scope_->stand_on({});
    // The result is dropped: only an exception matters here.
    test.expression_->test(*test.scope_);
    return test;
  } catch (const tables::UndefinedIdentifier& e) {
    error = "--where: no field " + e.name() + " in " + source.shown;
  } catch (const tables::ExpressionError& e) {
    error = "--where: " + std::string(e.what());
  }
  return std::nullopt;
}

// Compiles the text afresh, so that no evaluation state is shared.
WhereTest WhereTest::copy() const { return WhereTest(expression_->text(), *source_, *failures_); }

// The scope keeps only a view of `record`, so its bytes must stay in place during the call.
bool WhereTest::keeps(std::uint32_t recno, std::string_view record) {
  scope_->stand_on(record);
  try {
    return expression_->test(*scope_);
  } catch (const std::exception& e) {
    failures_->add(recno, e.what());
    return false;
  }
}

}  // namespace tarsel::convert
