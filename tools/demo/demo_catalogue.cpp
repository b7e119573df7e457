/*
 * Makes up the demo's products from one seeded random stream and writes them, with a table of file
 * types, through TableWriter. Each product takes its draws from the stream in turn, so a draw
 * added, removed or made conditional changes the fields and products after it for the same seed.
 * demo_file_types() feeds both the products' TYPE and, by default, the types table, which keeps
 * the codes of the two in step.
 */
#include "tools/demo/demo_catalogue.h"

#include <array>
#include <set>
#include <string_view>

#include "services/tables/table_writer.h"
#include "tools/generator/product.h"
#include "tools/generator/split_mix.h"
#include "util/ascii.h"

namespace tarsel::demo {
namespace {

using tables::Value;

constexpr std::array<std::string_view, 40> kNameWords = {
    "Chess",   "Puzzle", "Maze",  "Ledger", "Spell",  "Quick",  "Disk",   "Menu",   "Mail",      "Base",
    "Graph",   "Paint",  "Calc",  "Rocket", "Diary",  "Tutor",  "Budget", "Label",  "Recipe",    "Astro",
    "Music",   "Sound",  "Print", "Font",   "Backup", "Editor", "Modem",  "Window", "Shell",     "Planner",
    "Invoice", "Stock",  "Poker", "Golf",   "Flight", "Word",   "Typing", "Family", "Checkbook", "Garden"};
constexpr std::array<std::string_view, 10> kNameTails = {"Pro",  "Plus", "Deluxe", "Master", "Kit",
                                                         "Tool", "Lite", "Gold",   "Works",  "II"};
constexpr std::array<std::string_view, 16> kVendorWords = {
    "Valley", "Falcon",  "Willow",  "Harbor",  "Summit", "Maple",  "Cedar",   "Orbit",
    "Beacon", "Prairie", "Lantern", "Granite", "Meadow", "Copper", "Pioneer", "Northwind"};
constexpr std::array<std::string_view, 6> kVendorSuffix = {"Soft",      "Software", "Inc.",
                                                           "Computing", "Systems",  "Data"};
constexpr std::array<std::string_view, 8> kStreets = {"Main Street", "Hill Road", "Oak Avenue",
                                                      "Queen Lane",  "Mill Way",  "Park Drive",
                                                      "Elm Court",   "Bay Street"};
constexpr std::array<std::string_view, 8> kTowns = {
    "Springfield IL 62701", "Portland OR 97201", "Leeds LS1 4AP", "Toronto ON M5V",
    "Perth WA 6000",        "Uppsala 753 20",    "Hamburg 20095", "Osaka 530-0001"};
// Runs parallel to kTowns: one index picks both, so entry 2 pairs Leeds with UK. A town added or
// moved needs the same change here.
constexpr std::array<std::string_view, 8> kCountries = {"USA",       "USA",    "UK",      "Canada",
                                                        "Australia", "Sweden", "Germany", "Japan"};
// Each word begins with a lower-case letter, which sentences() relies on when it capitalises by
// arithmetic.
constexpr std::array<std::string_view, 24> kWords = {
    "small",   "fast",     "friendly", "program", "menus", "reports", "colour",   "printer",
    "manual",  "tutorial", "sample",   "source",  "files", "screen",  "keyboard", "mouse",
    "support", "register", "version",  "update",  "disk",  "levels",  "help",     "options"};

using Random = generator::SplitMix64;

// Leading zeros can come up, so the result is text and not a number of n digits.
std::string digits(Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.below(10));
  return s;
}

// `length` is a minimum: words are added until it is reached, so the text can run up to nine bytes
// over (an eight-letter word and its separator). It must be above zero, because the last character
// is overwritten at the end; the callers ask for 60 or more.
std::string sentences(Random& r, std::size_t length) {
  std::string s;
  bool start = true;
  while (s.size() < length) {
    std::string word = r.pick(kWords);
    if (start) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    s += word;
    start = r.below(8) == 0;
    s += start ? ". " : " ";
  }
  s.back() = '.';
  return s;
}

// Days stop at 28, so that each month has the day drawn and from_ymd gives a date to dereference.
// The last year is first_year + years - 1: 1988 and 38 give 1988 to 2025.
std::string date_text(Random& r, int first_year, int years) {
  const int y = first_year + static_cast<int>(r.below(static_cast<std::uint32_t>(years)));
  const int m = 1 + static_cast<int>(r.below(12)), d = 1 + static_cast<int>(r.below(28));
  return tables::Date::from_ymd(y, m, d)->to_dbf();
}

// An archive base name of at most eight characters, unique on the disc.
std::string unique_catname(const std::string& name, std::set<std::string>& used) {
  // Only letters are kept, so "ChessPuzzle Pro" becomes CHESSPUZ. If that is taken, a number
  // replaces the end: CHESSPU1, then CHESSPU2, and from 10 on two characters give way, so the
  // length never passes eight.
  std::string base;
  for (char c : name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) base += util::upper_ascii(c);
  base.resize(std::min<std::size_t>(base.size(), 8));
  for (int n = 1; used.count(base); ++n) {
    const std::string suffix = std::to_string(n);
    base = base.substr(0, std::min<std::size_t>(base.size(), 8 - suffix.size())) + suffix;
  }
  // Recorded here, so the same set must be passed for all the products of a disc.
  used.insert(base);
  return base;
}

}  // namespace

// Built once and kept for the life of the program, so callers may hold the reference. The names
// stay within the ten characters of the TYPE field, which "Commercial" fills.
const std::vector<FileType>& demo_file_types() {
  static const std::vector<FileType> kTypes = {
      {"Shareware", "Try before you buy: register with the author if you keep using it."},
      {"Freeware", "Free to use and to pass on; the author keeps the copyright."},
      {"PD", "Public domain: no copyright, use it as you like."},
      {"Demo", "A demonstration of a commercial product, with some features disabled."},
      {"Commercial", "A commercial product sold by its vendor; the archive holds information only."},
      {"Crippled", "Shareware with features disabled until registration."},
      {"Beta", "A pre-release version for testing; expect rough edges."},
      {"Nagware", "Shareware that reminds you to register at start and exit."},
      {"Postcard", "Free to use if you send the author a postcard."},
      {"Donation", "Free to use; the author asks for a donation to a good cause."},
      {"Trial", "Works fully for a limited number of days."},
      {"Lite", "A smaller edition of a larger product."},
  };
  return kTypes;
}

std::vector<Product> demo_products(std::size_t count, std::uint64_t seed) {
  Random r(seed);
  std::set<std::string> used;
  std::vector<Product> out;
  for (std::size_t i = 0; i < count; ++i) {
    Product p;
    p.name = r.pick(kNameWords) + r.pick(kNameWords) + " " + r.pick(kNameTails);
    if (r.below(5) == 0) p.name += " " + std::to_string(1 + r.below(9)) + "." + digits(r, 1);
    // One name in six starts with a small letter, which gives sorting and searching mixed case to
    // deal with.
    if (r.below(6) == 0) p.name[0] = static_cast<char>(util::upper_ascii(p.name[0]) - 'A' + 'a');
    p.vendor = r.pick(kVendorWords) + " " + r.pick(kVendorSuffix);
    p.address1 = digits(r, 1 + r.below(4)) + " " + r.pick(kStreets);
    // A third get a suite; a quarter of the rest, one in six overall, a P.O. box; the other half
    // stay blank.
    p.address2 = r.below(3) == 0   ? "Suite " + digits(r, 3)
                 : r.below(4) == 0 ? "P.O. Box " + digits(r, 5)
                                   : "";
    // Drawn once and used for both lists, so that town and country agree.
    const std::uint32_t town = r.below(kTowns.size());
    p.address3 = std::string(kTowns[town]);
    p.country = std::string(kCountries[town]);
    p.phones = "+1 " + digits(r, 3) + " " + digits(r, 3) + " " + digits(r, 4);
    if (r.below(3) == 0) p.phones += " fax " + digits(r, 3) + " " + digits(r, 4);
    std::string host;
    // "Falcon Inc." gives "falconinc": spaces and full stops go, capitals become small.
    for (char c : p.vendor)
      if (c != ' ' && c != '.') host += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    p.web = "www." + host + ".example.com";
    p.goodaddres = std::string(1, "YYYYNMUy "[r.below(9)]);
    // Products 7, 26, 45 and so on are left off the disc. The choice goes by index and
    // unique_catname draws nothing, so neither moves the random stream.
    p.catname = (i % 19 == 7) ? std::string() : unique_catname(p.name, used);
    p.type = demo_file_types()[r.below(static_cast<std::uint32_t>(demo_file_types().size()))].type;
    p.price = r.below(4) == 0 ? "Free" : "$" + std::to_string(5 + r.below(95)) + ".95";
    // A product off the disc has size 0 and skips this draw; the others get 2,000 to 901,999.
    p.filesize = p.catname.empty() ? 0 : 2000 + r.below(900000);
    // Indexes 5, 18, 31 and so on get disk 0, the others 1 to 120.
    p.disknum = (i % 13 == 5) ? 0 : 1 + r.below(120);
    p.reldate = date_text(r, 1988, 38);
    p.adddate = date_text(r, 2020, 7);
    p.description = sentences(r, 60 + r.below(260));
    // One product in three has no advert.
    if (r.below(3) != 0) p.advert = sentences(r, 80 + r.below(800));
    out.push_back(std::move(p));
  }
  return out;
}

Status write_demo_tables(const std::filesystem::path& dir, const std::vector<Product>& products) {
  tables::TableWriter w;
  if (Status s = w.create(dir / "TARSEL.DBF", generator::catalogue_fields()); !s.ok()) return s;
  // set_product fills the pending record and add_record appends it, so the two must stay in this
  // order.
  for (const Product& p : products) {
    generator::set_product(w, p);
    w.add_record();
  }
  if (Status s = w.finish(); !s.ok()) return s;
  return write_types_table(dir);
}

Status write_types_table(const std::filesystem::path& dir) { return write_types_table(dir, demo_file_types()); }

// Records follow the order of `types`. Each definition goes to the memo file, so its length is not
// bound by a field width.
Status write_types_table(const std::filesystem::path& dir, const std::vector<FileType>& types) {
  tables::TableWriter w;
  if (Status s = w.create(dir / "DBTYPES.DBF", {{"TYPE", 'C', 10, 0, 0}, {"DEFINITION", 'M', 10, 0, 0}});
      !s.ok())
    return s;
  for (const FileType& t : types) {
    w.set("TYPE", Value::text(t.type));
    w.set("DEFINITION", Value::text(t.definition));
    w.add_record();
  }
  return w.finish();
}

}  // namespace tarsel::demo
