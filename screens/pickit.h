#pragma once
// PICKIT(pickedtype, startrec): the file-type pick list. Opens at DBTYPES
// record `startrec`, shown on the top row and highlighted, and lets the
// user move with the arrow and paging keys or jump by typing a letter or
// digit. On return, whether the user ended with Enter or Esc, `pickedtype`
// holds the TYPE of the highlighted file type (as stored, with its trailing
// blanks) and `startrec` its record number; the last key tells Enter (13)
// from Esc (27). DBTYPES is then the current work area, soft seek is off,
// the colour is NORM and the screen is the list's empty frame.
#include <string>

#include "services/context.h"

namespace tarsel::screens {

void PICKIT(Context& ctx, std::string& pickedtype, int& startrec);

}  // namespace tarsel::screens
