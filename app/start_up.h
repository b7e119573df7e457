#pragma once
// The start-up of DBUTILTY, in its fixed order: the public settings, the
// catalogue (PRODNAME) and the file-type table from the starting directory,
// the starting drive and directory noted, the program drive and directory
// made current, the colours, the merge of a delivered MORERECS batch, the
// index check, NAME.NTX active, and the saved defaults restored.
#include <string>
#include <string_view>
#include <vector>

#include "services/context.h"

namespace tarsel::app {

// "TARSEL.DBF not found in DIR: start Tarsel in the directory that holds
// TARSEL.DBF", for a table `file` missing from the host directory `host_dir`.
std::string not_found_text(std::string_view file, const std::string& host_dir);
// Whether the current directory holds TARSEL.DBF (its name in any case).
bool catalogue_in_current_directory(const platform::Drives& drives);

// Opens TARSEL.DBF as DBUTIL in the current work area and sets DATABASE
// and TITLE of this edition.
void PRODNAME(Context& ctx);

// Runs every step of the start-up. `arguments` are the program arguments:
// [0] the program's full path in DOS form, [1] the display option, if any.
void start_up(Context& ctx, const std::vector<std::string>& arguments);

// The single steps, in the order start_up runs them.
void create_public_settings(Context& ctx);
void open_tables(Context& ctx);
void note_starting_place(Context& ctx);
void enter_program_directory(Context& ctx, const std::string& program_path);
// COLOR: the argument in upper case, or one blank without one.
void take_display_option(Context& ctx, const std::vector<std::string>& arguments);
void choose_colours(Context& ctx);
// Appends MORERECS to the catalogue when it is in the program directory and
// only then deletes its two files.
void merge_more_records(Context& ctx);
// True when NAME.NTX is missing, or any of the seven index files is there
// but cannot be read as an index of this program or does not cover every
// record of its table (as after a merge).
bool indexes_need_building(Context& ctx);
void ensure_indexes(Context& ctx);
// After an index was found damaged during the run (which then ends on
// "index file corrupted"): removes NAME.NTX, so that the next start builds
// all seven indexes anew.
void rebuild_damaged_indexes_next_start(Context& ctx);
void restore_saved_defaults(Context& ctx);

}  // namespace tarsel::app
