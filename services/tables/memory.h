#pragma once
// Memory values: the named values of the running program, public settings
// and private working values alike. Names compare without regard to case
// and only their first ten characters count. A public value that nothing
// has assigned holds logical false.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/value.h"

namespace tarsel::tables {

class Memory {
 public:
  // The canonical form of a name: upper case, at most ten characters.
  static std::string key(std::string_view name);

  // Creates a public value holding false, unless it exists already.
  void declare_public(std::string_view name);
  bool is_public(std::string_view name) const;

  const Value* find(std::string_view name) const;
  Value* find(std::string_view name);
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Assigns, creating a (private) value when the name is new.
  void set(std::string_view name, Value value);
  void erase(std::string_view name);

  // Names (canonical form) that begin with `prefix`, in ascending byte order.
  std::vector<std::string> names_with_prefix(std::string_view prefix) const;

 private:
  struct Slot {
    Value value;
    bool is_public = false;
  };
  std::map<std::string, Slot, std::less<>> values_;
};

}  // namespace tarsel::tables
