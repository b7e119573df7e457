#pragma once
// READFILE(mode, n, row): the key handler of the archive viewer's file
// list. Enter shows file n in the text-file viewer, P prints it to PRN,
// Esc ends the list (leaving an Esc in the keyboard buffer for the record
// screen); every other key and the idle and end-of-list calls go on.
//
// Only a plain file of the work directory is shown or printed: a name that
// meanwhile names a symbolic link or a directory does nothing.
#include "archive/archive_listing.h"
#include "services/context.h"

namespace tarsel::archive {

// The help line under the viewer's window (row 24).
inline constexpr std::string_view kViewerHelp = "Press <Esc> to quit reading, <PgUp><PgDn> to move.";

int READFILE(Context& ctx, const ArchiveListing& listing, int mode, int n, int row);

}  // namespace tarsel::archive
