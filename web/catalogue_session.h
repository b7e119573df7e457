#pragma once
// One read-only session on a catalogue: a context of its own, opened as
// the program's start-up opens it (the catalogue and the file-type table
// from the catalogue's directory, the indexes in the per-user directory,
// built there when they are missing or unusable), but with nothing ever
// written beside the catalogue: no merge of a delivered batch, no saved
// answers. Each server thread works on a session of its own, so the work
// areas' record pointers are never shared.
#include <filesystem>
#include <memory>

#include "platform/drives.h"
#include "services/context.h"

namespace tarsel::web {

struct SessionPlace {
  std::filesystem::path catalogue_dir;  // holds TARSEL.DBF, TARSEL.DBT, DBTYPES.DBF
  platform::EnvLookup env;
};

// Opens the tables and the indexes; a catalogue that cannot be opened ends
// with ProgramExit, whose text names the file and the directory. With
// `build_indexes` the indexes are built when they need it (the first
// session); the others only open them.
std::unique_ptr<Context> open_session(const SessionPlace& place, bool build_indexes);

}  // namespace tarsel::web
