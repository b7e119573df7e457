#pragma once
// A Scope for tests: named fields holding values, memory values, and the
// exactness switch. Field bytes are what a table file would store: texts
// as they are, numbers right-aligned in their width, dates as YYYYMMDD.
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/memory.h"
#include "services/tables/scope.h"
#include "services/tables/value.h"

namespace tarsel::testing {

class FakeScope : public tables::Scope {
 public:
  // Sets a field's value; a new field changes the binding generation.
  void set_field(std::string_view name, tables::Value value);
  // Removes every field (as when another table becomes current).
  void clear_fields();
  void set_exact(bool exact) { exact_ = exact; }
  // How often field_slot() was asked, to show that names are bound once.
  int slot_lookups() const { return slot_lookups_; }

  int field_slot(std::string_view name) const override;
  tables::Value field_value(int slot) const override;
  std::string_view field_bytes(int slot) const override;
  unsigned binding_generation() const override { return generation_; }
  tables::Memory& memory() override { return memory_; }
  const tables::Memory& memory() const override { return memory_; }
  bool exact() const override { return exact_; }

 private:
  struct Field {
    std::string name;
    tables::Value value;
    std::string bytes;
  };
  std::vector<Field> fields_;
  tables::Memory memory_;
  unsigned generation_ = 1;
  bool exact_ = false;
  mutable int slot_lookups_ = 0;
};

}  // namespace tarsel::testing
