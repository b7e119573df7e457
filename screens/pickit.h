#pragma once
// PICKIT(pickedtype, startrec): the file-type pick list. Opens at DBTYPES
// record `startrec`; on return `pickedtype` holds the TYPE of the
// highlighted file type and `startrec` its record number, work area 2 is
// current, and the last key is Esc when the user left without choosing.
#include <string>

#include "services/context.h"

namespace tarsel::screens {

void PICKIT(Context& ctx, std::string& pickedtype, int& startrec);

}  // namespace tarsel::screens
