#pragma once
// Text substitution: "&name" in a text is replaced by the text value of the
// memory value of that name. A full stop directly after the name ends it
// and is dropped ("&exedir.\unzip" gives the program directory followed by
// "\unzip"). A name whose memory value is missing or not a text stays as it
// was written, ampersand (and full stop) included. Names are letters,
// digits and underscores, beginning with a letter or underscore.
#include <string>
#include <string_view>

#include "services/tables/memory.h"

namespace tarsel::tables {

std::string substitute(std::string_view text, const Memory& memory);

}  // namespace tarsel::tables
