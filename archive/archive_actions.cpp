// Placeholder until the archive viewer and copy arrive: both only return.
#include "archive/archive_actions.h"

namespace tarsel::archive {

void VIEW(Context&, std::string&) {}
void FCOPY(Context&) {}

}  // namespace tarsel::archive
