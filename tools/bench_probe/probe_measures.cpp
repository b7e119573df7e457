/*
 * Runs the program's own operations on scripted keys and times them or reads their memory use.
 * Most measures follow one path: a context is made and started, the whole key script is queued,
 * and then only the operation runs under the clock, until it returns or the keys are used up. A
 * measure on a catalogue makes its own context at each call, so repeated runs share no open
 * tables. Two further functions write input files and time nothing.
 */
#include "tools/bench_probe/probe_measures.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/catalogue/index_files.h"
#include "app/catalogue/tables.h"
#include "app/lookups.h"
#include "app/main_menu.h"
#include "indexing/cindex.h"
#include "reports/creport.h"
#include "screens/custedit.h"
#include "services/tables/value.h"
#include "tools/bench_probe/probe_session.h"
#include "viewer/dispfile.h"
#include "util/ascii.h"

namespace tarsel::probe {
namespace {

constexpr char kEsc = 27;

// The megabytes of mapped files resident in this process (RssFile).
double file_resident_mb() {
  // The file is read word by word until the wanted label turns up; the number after it is in kB.
  // Without such a label the result is 0.
  std::ifstream status("/proc/self/status");
  std::string key;
  double kb = 0;
  while (status >> key)
    if (key == "RssFile:" && status >> kb) break;
  return kb / 1024.0;
}

void note_left(double* left_mb) {
  if (left_mb) *left_mb = file_resident_mb();
}

// The first letters of the name of the product in the middle of the table.
std::string name_prefix(Context& ctx) {
  // The record number is saved and put back, so that the look-up timed afterwards starts where
  // start-up left the table. With 1000 records the name comes from record 501.
  tables::Database& db = ctx.db;
  db.select(catalogue::kCatalogueArea);
  const std::uint32_t recno = db.recno();
  db.go_to(db.record_count() / 2 + 1);
  std::string name(util::trim_right(db.field_bytes(db.field_slot("NAME"))).substr(0, 6));
  db.go_to(recno);
  return name;
}

void write_exactly(int fd, std::uint64_t at, const std::string& bytes) {
  // A short write counts as a failure too, not only a result of -1.
  if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot write the viewer's file");
}

// The seven-digit number keeps each line at 54 bytes, so 20000 lines make 1,080,000 bytes.
std::string numbered_lines(int count) {
  std::string text;
  char line[64];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "Line %07d of the probe's text file for the viewer\r\n", i);
    text += line;
  }
  return text;
}

}  // namespace

double start_up_to_menu_ms(const fs::path& dir) {
  std::unique_ptr<Context> ctx;  // let go of after the clock stops: the end of a run is not its start
  return milliseconds([&] {
    ctx = fresh_context(dir);
    run_start_up(*ctx);
    type_keys(*ctx, "1");
    app::show_main_menu(*ctx);
  });
}

double cindex_ms(const fs::path& dir) {
  auto ctx = started(dir);
  return milliseconds([&] { indexing::CINDEX(*ctx); });
}

double free_text_search_ms(const fs::path& dir, const std::string& word, double* left_mb) {
  auto ctx = started(dir);
  type_keys(*ctx, word + "\r ");
  const double ms = milliseconds([&] { until_keys_run_out([&] { app::free_text_search(*ctx); }); });
  // Read after the clock has stopped but while ctx still lives, so the reading costs no measured
  // time and the open tables still count.
  note_left(left_mb);
  return ms;
}

double next_record_ms(const fs::path& dir, int steps) {
  auto ctx = started(dir);
  // Done before the clock starts, so choosing the index is not part of the time per step.
  ctx->db.set_index(catalogue::kNameIndex.file);
  // One 'n' for each step, then Esc to leave. steps must be at least 1, as it is both the length
  // of this string and the divisor below.
  type_keys(*ctx, std::string(static_cast<std::size_t>(steps), 'n') + kEsc);
  const double ms = milliseconds([&] { until_keys_run_out([&] { screens::CUSTEDIT(*ctx); }); });
  // The total includes opening and leaving the screen, spread over the steps: 50 ms for 200 steps
  // gives 0.25.
  return ms / steps;
}

double name_lookup_ms(const fs::path& dir) {
  auto ctx = started(dir);
  type_keys(*ctx, name_prefix(*ctx) + "\r" + kEsc);
  return milliseconds([&] { until_keys_run_out([&] { app::text_lookup(*ctx, app::kNameLookup); }); });
}

// The keys are handed to the reports menu itself, not to the main menu, so they begin with the
// report's own choice. When the menu asks for more keys than were given, that ends the measure
// normally.
double report_ms(const fs::path& dir, const std::string& keys, double* left_mb) {
  auto ctx = started(dir);
  type_keys(*ctx, keys);
  const double ms = milliseconds([&] { until_keys_run_out([&] { reports::CREPORT(*ctx); }); });
  note_left(left_mb);
  return ms;
}

double viewer_open_and_end_ms(const fs::path& file) {
  platform::Cells cells{};
  viewer::ViewerArgs args;
  args.bottom_row = 23;
  args.right_col = 79;
  args.start_line = 1;
  args.normal_attr = 23;
  args.bar_attr = 31;
  args.exit_keys.assign(1, kEsc);
  args.step = 5;
  args.max_width = 90;
  int keys = 0;
  // No context or terminal is needed here: the viewer gets a cell buffer, a cursor callback that
  // does nothing and a key source. The first call yields Ctrl+PgDn and every later one Esc, so the
  // source cannot run dry however often it is asked.
  const viewer::ViewerIo io{cells, [](platform::CursorState) {},
                            [&keys]() -> std::optional<platform::KeyStroke> {
                              if (keys++ == 0) return platform::KeyStroke{0, platform::scan::kCtrlPgDn};
                              return platform::KeyStroke{27, platform::scan::kEsc};
                            }};
  return milliseconds([&] { viewer::view_file(file, args, io); });
}

double browse_every_lookup_peak_mb(const fs::path& dir) {
  auto ctx = started(dir);
  const std::string name = name_prefix(*ctx);
  const std::string steps = "nnnnnnnnnn";
  const std::string esc(1, kEsc);
  // Choice by choice: the keys of each look-up, a few steps, and out.
  const std::string parts[] = {
      "1",       name,      "\r",  steps, esc,  // name
      "2",       "A\r",     steps, esc,         // vendor
      "3\r",     steps,     esc,   esc,         // type pick list
      "4G\r",    steps,     esc,                // library file name
      "5010190", steps,     esc,                // release date
      "6      ", steps,     esc,                // change date, most recent
      "7\r",     steps,     esc,   esc,         // browse by type
      "8",       "MODEM\r", steps, esc,         // free text with matches
      "8",       "QXZJ\r ",                     // free text matching nothing
  };
  // All parts become one script for a single run of the menu loop, so each part must lead back to
  // the menu; a key too many or too few would shift the meaning of those that follow.
  std::string script;
  for (const std::string& part : parts) script += part;
  type_keys(*ctx, script);
  until_keys_run_out([&] { app::main_menu_loop(*ctx); });
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kB. It is the peak of the whole process since its start, so the
  // set-up counts as well.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Opens the table without running start-up and visits the records by number, from 1 to the count.
// Each field gets a pass and a file of its own; the fields marked upper are written in upper case,
// the others as stored.
void write_catalogue_keys(const fs::path& dir, const fs::path& out) {
  auto ctx = fresh_context(dir);
  tables::Database& db = ctx->db;
  db.use(catalogue::kCatalogueTable);
  struct Key {
    const char* field;
    bool upper;
  } const kKeys[] = {{"TYPE", true},     {"NAME", true},     {"VENDOR", true},
                     {"CATNAME", false}, {"RELDATE", false}, {"ADDDATE", false}};
  fs::create_directories(out);
  for (const Key& key : kKeys) {
    std::ofstream file(out / (std::string(key.field) + ".TXT"), std::ios::binary | std::ios::trunc);
    const int slot = db.field_slot(key.field);
    std::string line;
    for (std::uint32_t r = 1; r <= db.record_count(); ++r) {
      db.go_to(r);
      const std::string_view bytes = db.field_bytes(slot);
      line = key.upper ? util::upper_ascii(bytes) : std::string(bytes);
      line += '\n';
      file.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    if (!file) throw std::runtime_error("cannot write the key files");
  }
}

void write_view_file(const fs::path& file, std::uint64_t bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create the viewer's file");
  const std::string lines = numbered_lines(20000);  // about 1 MB
  // Up to two blocks, the text is simply repeated and the last copy cut: 1,500,000 bytes are one
  // block of 1,080,000 and 420,000 bytes of a second.
  if (bytes <= 2 * lines.size()) {
    for (std::uint64_t at = 0; at < bytes; at += lines.size())
      write_exactly(
          fd, at,
          lines.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes - at, lines.size()))));
  } else {
    // Above two blocks the copies at the start and the end cannot overlap. For 10,000,000 bytes
    // the second copy starts at 8,920,000, and the gap between reads as zero bytes.
    write_exactly(fd, 0, lines);
    if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) throw std::runtime_error("cannot size the file");
    write_exactly(fd, bytes - lines.size(), lines);
  }
  ::close(fd);
}

}  // namespace tarsel::probe
