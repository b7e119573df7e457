#pragma once
// The record screen's two archive keys: V views the contents of the
// product's archive, C copies the archive. Both return with the screen
// cleared and the catalogue on the same record.
#include <string>

#include "archive/command_runner.h"
#include "services/context.h"

namespace tarsel::archive {

// What the archive operations run their commands with.
struct ArchiveServices {
  CommandRunner run_command = real_command_runner();
};

// VIEW(zipfile): `zipfile` is the archive's file name, the trimmed CATNAME
// followed by ".ZIP". After a confirmed prompt it holds the full path.
void VIEW(Context& ctx, std::string& zipfile);
void VIEW(Context& ctx, std::string& zipfile, const ArchiveServices& services);
// FCOPY(): reads CATNAME (and LIBRARY in the combined edition) of the
// current record itself.
void FCOPY(Context& ctx);
void FCOPY(Context& ctx, const ArchiveServices& services);

}  // namespace tarsel::archive
