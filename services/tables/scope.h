#pragma once
// What an expression sees when it is evaluated: the fields of the current
// work area, the memory values, and the exactness switch. The table services
// implement it; tests use a small fake.
#include <string_view>

#include "services/tables/memory.h"
#include "services/tables/value.h"

namespace tarsel::tables {

class Scope {
 public:
  virtual ~Scope() = default;
  // The slot of a field of the current work area (names without regard to
  // case), or -1 when the current work area has no such field.
  virtual int field_slot(std::string_view name) const = 0;
  // The field's value in the current record; blank at end of table.
  virtual Value field_value(int slot) const = 0;
  // The field's stored bytes in the current record (character fields at
  // their full width, memo texts without their end mark), for the hot path
  // of filters and keys that need no Value. Valid until the next move.
  virtual std::string_view field_bytes(int slot) const = 0;
  // The current record's stored bytes, deleted mark first (blanks at end
  // of table; empty for a scope without a table). Valid until the next move.
  virtual std::string_view stored_record() const { return {}; }
  // Changes whenever the meaning of slots changes (another table becomes
  // current, a table is reopened), so a compiled expression knows when to
  // bind its names again.
  virtual unsigned binding_generation() const = 0;
  virtual Memory& memory() = 0;
  virtual const Memory& memory() const = 0;
  // Exact text comparison; off for the whole run of this system.
  virtual bool exact() const = 0;

  // How many texts compiled while an expression is evaluated (TYPE) are
  // being evaluated inside each other; TYPE limits it, as the parser limits
  // the nesting within one text.
  int& texts_in_evaluation() { return texts_in_evaluation_; }

 private:
  int texts_in_evaluation_ = 0;
};

}  // namespace tarsel::tables
