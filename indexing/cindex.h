#pragma once
// CINDEX(): builds the seven index files anew in the current directory,
// six on the catalogue (work area 1) and DBTYPES.NTX on the file-type table
// (work area 2), showing how far it has come on row 5: "Indexing by: type,
// name, vendor, filename, date, change date, typedefs". Each label is
// written, and shown, before its index is built. Afterwards the catalogue
// is current with NAME.NTX active on its first record, and the file-type
// table has DBTYPES.NTX active. Write failures are the table services'.
#include "services/context.h"

namespace tarsel::indexing {

void CINDEX(Context& ctx);

}  // namespace tarsel::indexing
