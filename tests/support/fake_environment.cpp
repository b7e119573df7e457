/*
 * Wraps a map of variables in a lookup function that owns the map; a name not in it gives nullopt.
 */
#include "tests/support/fake_environment.h"

namespace tarsel::testing {

platform::EnvLookup env_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace tarsel::testing
