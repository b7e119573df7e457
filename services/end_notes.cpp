/*
 * Keeps notes unique with a linear search before each append.
 */
#include "services/end_notes.h"

#include <algorithm>

namespace tarsel {

void EndNotes::add(std::string line) {
  if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(std::move(line));
}

}  // namespace tarsel
