#pragma once
// An environment for the code that reads one (platform::EnvLookup): only
// the variables given are set.
#include <map>
#include <string>

#include "platform/drives.h"

namespace tarsel::testing {

platform::EnvLookup env_of(std::map<std::string, std::string> variables);

}  // namespace tarsel::testing
