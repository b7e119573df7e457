/*
 * Keeps the values in one ordered map. Lookups and changes first pass the name through key(), so
 * customer_name and CUSTOMER_NO share the slot CUSTOMER_N.
 */
#include "services/tables/memory.h"
#include "util/ascii.h"

namespace tarsel::tables {

std::string Memory::key(std::string_view name) {
  return util::upper_ascii(name.substr(0, std::min<std::size_t>(name.size(), 10)));
}

void Memory::declare_public(std::string_view name) {
  auto [it, inserted] = values_.try_emplace(key(name));
  // Only a new slot is given false; an existing private value turns public and keeps what it
  // holds.
  if (inserted) it->second.value = Value::logical(false);
  it->second.is_public = true;
}

bool Memory::is_public(std::string_view name) const {
  auto it = values_.find(key(name));
  return it != values_.end() && it->second.is_public;
}

const Value* Memory::find(std::string_view name) const {
  auto it = values_.find(key(name));
  return it == values_.end() ? nullptr : &it->second.value;
}

Value* Memory::find(std::string_view name) {
  auto it = values_.find(key(name));
  return it == values_.end() ? nullptr : &it->second.value;
}

// Assigning to an existing slot leaves its public mark as it was.
void Memory::set(std::string_view name, Value value) { values_[key(name)].value = std::move(value); }

void Memory::erase(std::string_view name) { values_.erase(key(name)); }

std::vector<std::string> Memory::names_with_prefix(std::string_view prefix) const {
  std::vector<std::string> out;
  // The prefix is not cut to ten characters, so a longer one matches nothing; an empty one lists
  // every name.
  const std::string p = util::upper_ascii(prefix);
  for (auto it = values_.lower_bound(p); it != values_.end() && it->first.compare(0, p.size(), p) == 0; ++it)
    out.push_back(it->first);
  return out;
}

}  // namespace tarsel::tables
