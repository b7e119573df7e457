#pragma once
// The record screen's two archive keys: V views the contents of the
// product's archive, C copies the archive. Both return with the screen
// cleared and the catalogue on the same record.
#include <string>

#include "services/context.h"

namespace tarsel::archive {

// VIEW(zipfile): `zipfile` is the archive's file name, the trimmed CATNAME
// followed by ".ZIP".
void VIEW(Context& ctx, std::string& zipfile);
// FCOPY(): reads CATNAME (and LIBRARY in the combined edition) of the
// current record itself.
void FCOPY(Context& ctx);

}  // namespace tarsel::archive
