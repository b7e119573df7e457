#pragma once
// Reading the saved answers back at start-up. DEFAULT.MEM lies in the
// program directory, which may be a catalogue disc, so the file is outside
// input: of what it holds only the four answers this system saves there
// are taken (DEFWORK, DEFZIP, DEFZIPDIR, DEFZIPDRIV), each only as a text
// or as logical false. Any other name (EXEDIR, DATABASE, the colours) and
// any other type is left out, so that the file cannot point the program at
// another directory or change its edition. The file holds those four
// entries, so it is read up to variable_file_cap(4) bytes (262,269): a
// longer one is damaged and changes nothing.
#include "platform/drives.h"
#include "platform/status.h"
#include "services/tables/memory.h"

namespace tarsel::archive {

// Restores the answers from `file` in the current directory into `memory`;
// a missing or unreadable file changes nothing.
Status restore_saved_answers(const platform::Drives& drives, tables::Memory& memory, std::string_view file);

}  // namespace tarsel::archive
