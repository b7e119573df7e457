#pragma once
// The texts beside the products: the catalogue's README file and the
// about screen's text, each read once when the server starts.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "services/context.h"

namespace tarsel::web {

// The README of the catalogue's directory (its name in any case), at most
// `limit` bytes; nullopt when there is none, or it is no plain file.
std::optional<std::vector<std::string>> readme_lines(Context& session, std::size_t limit);

// The about screen as the program draws it, without its frame.
std::vector<std::string> about_lines(Context& session);

}  // namespace tarsel::web
