#pragma once
// The probe's measures. Each times the real operation, as the program runs
// it, on a catalogue directory (or, for the viewer, a text file), and
// returns milliseconds; the set-up it needs is done before the clock runs.
#include <cstdint>
#include <filesystem>

namespace tarsel::probe {

namespace fs = std::filesystem;

// From a fresh context to the main menu drawn and its selection read.
double start_up_to_menu_ms(const fs::path& dir);
// CINDEX: all seven index files.
double cindex_ms(const fs::path& dir);
// Choice 8 with a word that no record holds: the whole table through the
// filter, then the not-found message. `left_mb`, when given, receives the
// megabytes of files still resident in this process afterwards (the
// catalogue still open).
double free_text_search_ms(const fs::path& dir, const std::string& word, double* left_mb = nullptr);
// The record screen on a freshly opened NAME.NTX, stepping `steps` times
// to the next record; the time per step.
double next_record_ms(const fs::path& dir, int steps);
// Choice 1 with the first letters of a product's name: NAME.NTX made
// active, the seek, the record screen drawn, Esc.
double name_lookup_ms(const fs::path& dir);
// The reports menu carrying out the choice that `keys` make ("1": the
// type listing; "2\r": the disk list of the library's products), up to the
// menu drawn again; `left_mb` as for the free-text search.
double report_ms(const fs::path& dir, const std::string& keys, double* left_mb = nullptr);
// The viewer opening `file` and jumping to its end (Ctrl+PgDn), then Esc.
double viewer_open_and_end_ms(const fs::path& file);

// Peak resident size in MB of a run of the main menu that goes through
// every look-up (1 to 8), stepping a few records in each.
double browse_every_lookup_peak_mb(const fs::path& dir);

// The six catalogue keys, in record order, one a line, into
// OUT/TYPE.TXT ... OUT/ADDDATE.TXT: the input of the sort baseline.
void write_catalogue_keys(const fs::path& dir, const fs::path& out);
// A text file of `bytes` bytes with numbered CR LF lines at its start and
// end (the middle is a hole of the file system when the file is large).
void write_view_file(const fs::path& file, std::uint64_t bytes);

}  // namespace tarsel::probe
