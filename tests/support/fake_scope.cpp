/*
 * Keeps named fields in a vector, where a field's slot is its index, and holds each value beside
 * its stored bytes. Looking up a name ignores ASCII case and yields the slot that the value and
 * byte readers index with. Adding or clearing fields raises the generation, so a change of the
 * slots can be noticed.
 */
#include "tests/support/fake_scope.h"
#include "util/ascii.h"

namespace tarsel::testing {
namespace {

std::string stored_bytes(const tables::Value& v) {
  switch (v.type()) {
    case tables::Value::Type::kText:
      return v.as_text();
    case tables::Value::Type::kNumber:
      return tables::format_number(v.as_double(), v.as_number().width, v.as_number().decimals);
    case tables::Value::Type::kDate:
      return v.as_date().to_dbf();
    case tables::Value::Type::kLogical:
      return v.as_logical() ? "T" : "F";
    case tables::Value::Type::kArray:
      break;
  }
  return {};
}

}  // namespace

void FakeScope::set_field(std::string_view name, tables::Value value) {
  for (Field& f : fields_) {
    if (util::iequals_ascii(f.name, name)) {
      // The slot stays the same, so the generation is left alone.
      f.bytes = stored_bytes(value);
      f.value = std::move(value);
      return;
    }
  }
  // The bytes are made first, because the next line moves the value away.
  std::string bytes = stored_bytes(value);
  fields_.push_back(Field{std::string(name), std::move(value), std::move(bytes)});
  ++generation_;
}

void FakeScope::clear_fields() {
  fields_.clear();
  ++generation_;
}

int FakeScope::field_slot(std::string_view name) const {
  ++slot_lookups_;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (util::iequals_ascii(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

tables::Value FakeScope::field_value(int slot) const { return fields_[static_cast<std::size_t>(slot)].value; }

// The view points into the field's own string, so setting or clearing fields can end its life.
std::string_view FakeScope::field_bytes(int slot) const {
  return fields_[static_cast<std::size_t>(slot)].bytes;
}

}  // namespace tarsel::testing
