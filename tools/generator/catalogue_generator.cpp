/*
 * Writes a catalogue of any number of made-up records. write_catalogue opens the table, seeds one
 * random stream and has fill_record set the fields of each record before it is appended;
 * type_codes supplies the codes for wide data. The stream runs on from record to record, so a
 * change to any draw alters the records that follow, and with them the bytes that a given seed
 * yields.
 */
#include "tools/generator/catalogue_generator.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/table_writer.h"
#include "tools/generator/product.h"
#include "tools/generator/split_mix.h"
#include "util/ascii.h"

namespace tarsel::generator {
namespace {

using tables::Value;

// Each word starts with a capital, which the code below turns small by arithmetic. The first six
// letters of each differ from those of the others, which keeps the wide type codes distinct.
constexpr std::array<std::string_view, 48> kWords = {
    "Chess",  "Puzzle", "Maze",    "Ledger",  "Spell",   "Quick",     "Disk",    "Menu",
    "Mail",   "Base",   "Graph",   "Paint",   "Calc",    "Rocket",    "Diary",   "Tutor",
    "Budget", "Label",  "Recipe",  "Astro",   "Physics", "Chemistry", "Music",   "Sound",
    "Print",  "Font",   "Backup",  "Archive", "Editor",  "Terminal",  "Modem",   "Network",
    "Window", "Shell",  "Utility", "Manager", "Planner", "Tracker",   "Invoice", "Stock",
    "Poker",  "Golf",   "Flight",  "Word",    "Lotus",   "Keyboard",  "Mouse",   "Color"};
// The same codes in the same order as demo_file_types(), which supplies the types table for this
// shape; a code added here alone would have no definition there.
constexpr std::array<std::string_view, 12> kTypes = {"Shareware",  "Freeware", "PD",    "Demo",
                                                     "Commercial", "Crippled", "Beta",  "Nagware",
                                                     "Postcard",   "Donation", "Trial", "Lite"};
constexpr std::array<std::string_view, 8> kCountries = {"USA",    "Canada", "Germany", "UK",
                                                        "France", "Sweden", "Japan",   "Australia"};
constexpr std::array<std::string_view, 6> kVendorSuffix = {"Soft",      "Software", "Inc.",
                                                           "Computing", "Systems",  "Enterprises"};

using Random = SplitMix64;

// `length` is a minimum, passed by at most the last word, its separator and the closing full stop.
// Separators go in front of words, so no space is left at the end, and a length of 0 gives just
// ".".
std::string sentence_text(Random& r, std::size_t length) {
  std::string s;
  while (s.size() < length) {
    if (!s.empty()) s += r.below(9) == 0 ? ". " : " ";
    std::string word(r.pick(kWords));
    // Two words in three lose their capital.
    if (r.below(3)) word[0] = static_cast<char>(word[0] - 'A' + 'a');
    s += word;
  }
  s += '.';
  return s;
}

std::string digits(Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.below(10));
  return s;
}

// "Valley Soft" -> "valleysoft".
std::string web_host(std::string_view vendor) {
  std::string host;
  for (char c : vendor)
    if (c != ' ' && c != '.') host += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return host;
}

// Gives 1985 to 2004. No day goes beyond 28, so the date is valid in each month and can be
// dereferenced.
tables::Date random_date(Random& r) {
  return *tables::Date::from_ymd(1985 + static_cast<int>(r.below(20)), 1 + static_cast<int>(r.below(12)),
                                 1 + static_cast<int>(r.below(28)));
}

// Sets all fields but leaves the appending to the caller. ADVERT and the deletion mark are set
// only on some records, so the others rely on starting from a blank one.
void fill_record(tables::TableWriter& w, Random& r, std::uint32_t recno, const CatalogueOptions& o,
                 const std::vector<std::string>& types) {
  const std::string vendor = std::string(r.pick(kWords)) + " " + std::string(r.pick(kVendorSuffix));
  // At most 24 characters (two words of nine, a space, five digits), within the 31 of NAME.
  std::string name =
      std::string(r.pick(kWords)) + std::string(r.pick(kWords)) + " " + digits(r, 1 + r.below(5));
  if (r.below(4) == 0) name[0] = static_cast<char>(name[0] - 'A' + 'a');
  w.set("NAME", Value::text(name));
  w.set("VENDOR", Value::text(vendor));
  w.set("ADDRESS1", Value::text(digits(r, 4) + " " + std::string(r.pick(kWords)) + " Street"));
  w.set("ADDRESS2", Value::text(r.below(2) ? "Suite " + digits(r, 3) : ""));
  w.set("ADDRESS3", Value::text(digits(r, 5) + " " + std::string(r.pick(kWords)) + "ville"));
  w.set("COUNTRY", Value::text(std::string(r.pick(kCountries))));
  w.set("PHONES", Value::text("+1 " + digits(r, 3) + " " + digits(r, 3) + " " + digits(r, 4)));
  w.set("WEB", Value::text("www." + web_host(vendor) + ".example.com"));
  w.set("GOODADDRES", Value::text(std::string(1, "YNMU "[r.below(5)])));
  // Cut to the field's eight characters, so "Chemistry" gives CHEMISTR. With 48 words to draw
  // from, names repeat across records.
  w.set("CATNAME", Value::text(util::upper_ascii(std::string(r.pick(kWords)).substr(0, 8))));
  // The index is drawn from kWideTypes, so `types` must hold that many codes, as type_codes gives
  // for the wide shape.
  w.set("TYPE", Value::text(o.shape == Shape::kDemo ? std::string(r.pick(kTypes)) : types[r.below(kWideTypes)]));
  w.set("PRICE", Value::text("$" + std::to_string(5 + r.below(95)) + ".95"));
  // At most 9,000,999, seven digits in a field of eight.
  w.set("FILESIZE", Value::number(1000 + r.below(9000000), 8, 0));
  w.set("DISKNUM", Value::number(r.below(1000), 3, 0));
  w.set("RELDATE", Value::date(random_date(r)));
  w.set("ADDDATE", Value::date(random_date(r)));
  w.set("DESCRIPTIO", Value::text(o.shape == Shape::kDemo ? sentence_text(r, 120 + r.below(240))
                                                          : sentence_text(r, 2000 + r.below(6000))));
  // The test for zero comes first, as it both means "none" and keeps the remainder from dividing
  // by zero. With 3, records 3, 6, 9 and so on get an advert; the others make no draw for it.
  if (o.advert_every && recno % o.advert_every == 0)
    w.set("ADVERT", Value::text(sentence_text(r, 200 + r.below(700))));
  if (o.deleted_every && recno % o.deleted_every == 0) w.set_deleted(true);
}

}  // namespace

Status write_catalogue(const std::filesystem::path& dbf, const CatalogueOptions& options) {
  tables::TableWriter w;
  // The date passed is fixed, so the output does not hang on the day of the run.
  if (Status s = w.create(dbf, catalogue_fields(), *tables::Date::from_ymd(2026, 12, 1)); !s.ok()) return s;
  Random r(options.seed);
  const std::vector<std::string> types = type_codes(options.shape);
  // Counts from 1, as dBASE numbers records, so that "every 3rd" first falls on record 3.
  for (std::uint32_t i = 1; i <= options.records; ++i) {
    fill_record(w, r, i, options, types);
    w.add_record();
  }
  return w.finish();
}

std::vector<std::string> type_codes(Shape shape) {
  if (shape == Shape::kDemo) return std::vector<std::string>(kTypes.begin(), kTypes.end());
  // "Chess0", "Puzzle0", ... "Chess1", ...: six letters of a word and a number.
  std::vector<std::string> codes;
  // Goes through all 48 words before the number rises: 0 gives "Chess0", 48 gives "Chess1" and
  // 599, the last, "Sound12". Six letters and two digits at most fit the ten of TYPE.
  for (std::uint32_t i = 0; i < kWideTypes; ++i)
    codes.push_back(std::string(kWords[i % kWords.size()].substr(0, 6)) + std::to_string(i / kWords.size()));
  return codes;
}

}  // namespace tarsel::generator
