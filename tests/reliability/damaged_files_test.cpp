// Damaged files: every file the program reads, damaged in the ways a disc,
// a cut download or another program damage files. For each the whole
// program starts on the fixture catalogue and runs the operation that reads
// the file; it must report the damage in the failure form of the services
// (row 0) or go on as it would with the file's readable part, never crash
// or hang, and leave every file of the user as it was. The seven index
// files are the exception: an unusable one makes the start-up build all
// seven anew.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "services/index/index_file.h"
#include "services/tables/mem_file.h"
#include "services/tables/table.h"
#include "tests/reliability/reliability_world.h"
#include "tests/support/built_programs.h"
#include "tests/support/screen_assert.h"
#include "util/little_endian.h"
#include "util/ascii.h"
#include "tests/support/command_output.h"

namespace tarsel::reliability {
namespace {

// Index files read here without the table they belong to.
constexpr std::uint64_t kAnyTableSize = std::uint64_t{1} << 32;

using tables::Value;

// After a case that expects a rebuild, each of these seven must read back as a valid index,
// although only one of them was damaged. An index file added to the program needs its name here
// too, or the loop over this list passes it by.
constexpr const char* kIndexFiles[] = {"TYPE.NTX",    "NAME.NTX",    "VENDOR.NTX", "LIBNAME.NTX",
                                       "RELDATE.NTX", "ADDDATE.NTX", "DBTYPES.NTX"};
// The header is 32 bytes of prologue, 18 field descriptors of 32 bytes and one end byte: 32 + 576
// + 1 = 609. So the end byte is at kCatalogueHeader - 1 = 608, and record r (from 0) starts at 609
// + 323 * r. These numbers belong to the fixture's TARSEL.DBF and must follow any change of its
// field list.
constexpr std::size_t kCatalogueHeader = 609, kCatalogueRecord = 323;
// Counted from the first byte of the record, the deleted mark included, because the cases add it
// straight to the record's start. The memo pointer there is 10 characters wide.
constexpr std::size_t kDescriptionAt = 303;  // in a record, after the deleted mark
const std::string kReadme = "How to use this disc\r\nSecond line\r\n";

// ---- byte surgery --------------------------------------------------------

// Out of line: inlined into the damage lambdas GCC sees writes into the
// small-string buffer that cannot happen.
[[gnu::noinline]] void put16(std::string& s, std::size_t at, unsigned v) {
  if (at + 2 > s.size()) return;
  util::put_le16(&s[at], static_cast<std::uint16_t>(v));
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  // Low half first, because the file formats store numbers little-endian: 1000000 is 0x000F4240
  // and becomes the bytes 40 42 0F 00. Each half is checked against the end separately, so a
  // number straddling the end may be half written.
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}
// A length beyond the end gives the whole string back. Callers that pass s.size() - 7 need a
// string at least that long: the unsigned subtraction would otherwise wrap to a huge number and
// nothing would be cut.
std::string cut(std::string s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }
// Field descriptor `n` (from 0) of a table header.
std::size_t descriptor(int n) { return 32 + 32 * static_cast<std::size_t>(n); }

// Builds the bytes of a DEFAULT.MEM with the program's own encoder, so that a case differs from a
// good file only in what it means to damage. `fill` may be null; it runs after the four standard
// answers, so a DEFZIP it sets comes last.
std::string defaults_with(std::function<void(tables::Memory&)> fill) {
  tables::Memory m;
  m.set("DEFWORK", Value::text("A:\\"));
  m.set("DEFZIP", Value::text("C:\\ZIPS"));
  m.set("DEFZIPDIR", Value::logical(false));
  m.set("DEFZIPDRIV", Value::logical(false));
  if (fill) fill(m);
  return tables::encode_variables(m, "DEF*");
}
// The saved answers the world starts with: the archives in C:\ZIPS.
const std::string& good_defaults() {
  // Encoded on the first call and kept until the program ends, so the reference stays valid for
  // every caller.
  static const std::string bytes = defaults_with(nullptr);
  return bytes;
}
// The offset of the entry named `name` in a variable file.
std::size_t entry_of(const std::string& mem, std::string_view name) {
  // The NUL is part of the search so that DEFZIP does not match the start of DEFZIPDIR or
  // DEFZIPDRIV. Callers add to the result: 11 for the type byte, 16 for the length, 32 for the
  // start of the value. The name must be in the file, since the npos of a failed search is not
  // checked.
  return mem.find(std::string(name) + '\0');
}

// A well-formed NAME.NTX of a catalogue of 200 products: record numbers up
// to 200 on the fixture's 60.
std::string index_of_larger_catalogue() {
  std::string keys;
  // The keys run from K1000 to K1199. Starting at 1000 gives them all four digits, so their text
  // order is their numeric order, and padding to 31 makes them equal in width. The result is one
  // string of 200 * 31 = 6200 bytes with no separators.
  for (int i = 0; i < 200; ++i) {
    std::string key = "K" + std::to_string(1000 + i);
    key.resize(31, ' ');
    keys += key;
  }
  const auto ix = tables::IndexFile::from_keys("uppe(name)", tables::KeyType::kText, 31, keys);
  testing::TempDir t;
  // Written to disk and read back because the case needs the bytes of the finished file, not the
  // index object. The file is sound in itself; only its disagreement with the 60-record table
  // makes it a damage.
  EXPECT_TRUE(ix.write(t / "X.NTX").ok());
  return t.read("X.NTX");
}

// A ZIP keeps its central directory at the end, so the half that is left has local headers and
// data but no directory.
std::string zip_cut_in_half(std::string s) { return cut(s, s.size() / 2); }
std::string garbage(std::string) {
  std::string s;
  // The same bytes on every run, so a failure can be repeated. 7919 is odd, so the low byte takes
  // all 256 values before it repeats: 00, EF, DE and so on. The 3000 bytes therefore include NUL,
  // carriage return, the 1A end mark and bytes above 7F.
  for (int i = 0; i < 3000; ++i) s += static_cast<char>((i * 7919) & 0xFF);
  return s;
}

// ---- the cases -----------------------------------------------------------

enum class Expect {
  kOpenError,  // row 0: "... open error FILE (code)" and "Retry? (Y/N)"; "y" then "N" ends the program
  kFatal,      // row 0 holds the failure text; the program ends
  kRuns,       // no failure line; the screen shows `shows`
  kRebuilt,    // the start-up builds the seven indexes anew; then as kRuns
};

// Keys that run the operation reading each file; the script then runs out
// on the screen the operation left.
const std::string kOpenAnswers = "yN";
const std::string kNameLookup = "1\r";
// Goes past both ends of the records and then opens the memo window, so that one run reads the
// records, the index order and the memo file.
const std::string kWalkRecords =
    std::string("1\r") + "\x03\x03\x03\x03\x12\x06\x01" + "M";  // PgDn, PgUp, End, Home, memo window
const std::string kBrowse = "7\x18\x18\x18\x03";
const std::string kPickList = "3\x18\x18\x18\x18";
const std::string kColumnar = "03A";
const std::string kArchiveView = "4PRINTER\rV\r";
// The same keys as kArchiveView without the last Return. The run stops at the question for the
// archive's place, with the proposed answer still on the screen for `shows` to find.
const std::string kDefaultsShown = "4PRINTER\rV";
const std::string kReadReadme = "06";
const std::string kPrintReadme = "05";

// One damage and what must come of it. The rows fill the members by position, so their order
// matters. `file` and `what` together name the case and are also its key in damage_reports(), so
// rewording `what` for a table or memo file means changing the key there.
struct Case {
  const char* what;
  const char* file;                                // in C:\CAT, or "ZIPS/..."
  std::function<std::string(std::string)> damage;  // nullptr: the file is removed
  std::string keys;
  Expect expect;
  const char* shows;  // open error: the file named; fatal: the text; else a text on the screen
  bool with_morerecs = false;
};

// The file comes first because `what` alone is not unique: "empty" is used for several files.
std::string named(const char* what, const Case& c) { return std::string(c.file) + ": " + what; }

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      // The catalogue table.
      {"empty", "TARSEL.DBF", [](std::string) { return std::string(); }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"cut in the prologue", "TARSEL.DBF", [](std::string s) { return cut(s, 20); }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"cut in the field list", "TARSEL.DBF", [](std::string s) { return cut(s, 300); }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"cut after the header", "TARSEL.DBF", [](std::string s) { return cut(s, kCatalogueHeader); }, kNameLookup, Expect::kRebuilt, "Not found"},
      {"cut inside record 31", "TARSEL.DBF", [](std::string s) { return cut(s, kCatalogueHeader + 30 * kCatalogueRecord + 100); }, kWalkRecords, Expect::kRebuilt, ""},
      {"count lies: a million records", "TARSEL.DBF", [](std::string s) { return put32(s, 4, 1000000), s; }, kWalkRecords, Expect::kRuns, ""},
      {"count lies: 4 billion", "TARSEL.DBF", [](std::string s) { return put32(s, 4, 0xFFFFFFFFu), s; }, kBrowse, Expect::kRuns, ""},
      {"count lies: 3 records", "TARSEL.DBF", [](std::string s) { return put32(s, 4, 3), s; }, kBrowse, Expect::kRebuilt, ""},
      {"header length past the file", "TARSEL.DBF", [](std::string s) { return put16(s, 8, 65000), s; }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"header length inside the field list", "TARSEL.DBF", [](std::string s) { return put16(s, 8, 100), s; }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"record length shorter than the fields", "TARSEL.DBF", [](std::string s) { return put16(s, 10, 40), s; }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"record length longer than the fields", "TARSEL.DBF", [](std::string s) { return put16(s, 10, 4000), s; }, kWalkRecords, Expect::kRebuilt, ""},
      {"record length zero", "TARSEL.DBF", [](std::string s) { return put16(s, 10, 0), s; }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"unknown version byte", "TARSEL.DBF", [](std::string s) { return s[0] = 0x42, s; }, kWalkRecords, Expect::kRuns, ""},
      {"unknown field type for NAME", "TARSEL.DBF", [](std::string s) { return s[descriptor(0) + 11] = 'Q', s; }, kWalkRecords, Expect::kRuns, ""},
      {"NAME declared numeric", "TARSEL.DBF", [](std::string s) { return s[descriptor(0) + 11] = 'N', s; }, kNameLookup, Expect::kRuns, ""},
      {"DESCRIPTIO declared a date", "TARSEL.DBF", [](std::string s) { return s[descriptor(16) + 11] = 'D', s; }, kWalkRecords, Expect::kRuns, ""},
      {"field of width zero", "TARSEL.DBF", [](std::string s) { return s[descriptor(3) + 16] = 0, s; }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"field list not ended", "TARSEL.DBF", [](std::string s) { return s[kCatalogueHeader - 1] = 'X', s; }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      {"memo pointers past the memo file", "TARSEL.DBF",
       [](std::string s) {
         for (std::size_t r = 0; r < 60; ++r) s.replace(kCatalogueHeader + r * kCatalogueRecord + kDescriptionAt, 10, "    999999");
         return s;
       },
       kWalkRecords, Expect::kRuns, ""},
      {"memo pointers of 4 billion blocks", "TARSEL.DBF",
       [](std::string s) {
         for (std::size_t r = 0; r < 60; ++r) s.replace(kCatalogueHeader + r * kCatalogueRecord + kDescriptionAt, 10, "4294967295");
         return s;
       },
       kWalkRecords, Expect::kRuns, ""},
      {"replaced by a memo file", "TARSEL.DBF", [](std::string) { return testing::read_file(testing::fixtures_dir() / "catalogue" / "TARSEL.DBT"); }, kOpenAnswers, Expect::kOpenError, "TARSEL.DBF (13)"},
      // Its memo file.
      {"missing", "TARSEL.DBT", nullptr, kOpenAnswers, Expect::kOpenError, "TARSEL.DBT (2)"},
      {"empty", "TARSEL.DBT", [](std::string) { return std::string(); }, kWalkRecords, Expect::kRuns, ""},
      {"cut in the header block", "TARSEL.DBT", [](std::string s) { return cut(s, 100); }, kWalkRecords, Expect::kRuns, ""},
      {"cut inside a memo", "TARSEL.DBT", [](std::string s) { return cut(s, 512 * 3 + 40); }, kWalkRecords, Expect::kRuns, ""},
      {"memos without end marks", "TARSEL.DBT",
       [](std::string s) {
         for (std::size_t i = 512; i < s.size(); ++i)
           if (s[i] == 0x1A) s[i] = 'x';
         return s;
       },
       kWalkRecords, Expect::kRuns, ""},
      // The file-type table and its memo file.
      {"cut in the prologue", "DBTYPES.DBF", [](std::string s) { return cut(s, 31); }, kOpenAnswers, Expect::kOpenError, "DBTYPES.DBF (13)"},
      {"cut inside a record", "DBTYPES.DBF", [](std::string s) { return cut(s, s.size() - 20); }, kPickList, Expect::kRebuilt, ""},
      {"count lies", "DBTYPES.DBF", [](std::string s) { return put32(s, 4, 70000), s; }, kPickList, Expect::kRuns, ""},
      {"unknown version byte", "DBTYPES.DBF", [](std::string s) { return s[0] = 0x07, s; }, kPickList, Expect::kRuns, ""},
      {"unknown field type", "DBTYPES.DBF", [](std::string s) { return s[descriptor(0) + 11] = '?', s; }, kPickList, Expect::kRuns, ""},
      {"missing memo file", "DBTYPES.DBT", nullptr, kOpenAnswers, Expect::kOpenError, "DBTYPES.DBT (2)"},
      {"memo file cut", "DBTYPES.DBT", [](std::string s) { return cut(s, 700); }, kPickList, Expect::kRuns, ""},
      // The seven index files: an unusable one, or one that does not hold an
      // entry for every record of its table, is built anew at the start.
      {"wrong signature", "NAME.NTX", [](std::string s) { return s[0] = 'X', s; }, kNameLookup, Expect::kRebuilt, ""},
      {"cut short", "NAME.NTX", [](std::string s) { return cut(s, s.size() - 7); }, kNameLookup, Expect::kRebuilt, ""},
      {"empty", "NAME.NTX", [](std::string) { return std::string(); }, kNameLookup, Expect::kRebuilt, ""},
      {"entry count lies", "VENDOR.NTX", [](std::string s) { return put32(s, 16, 1000000), s; }, "2\r", Expect::kRebuilt, ""},
      {"cut in the header", "TYPE.NTX", [](std::string s) { return cut(s, 12); }, "3\r", Expect::kRebuilt, ""},
      {"wrong version", "LIBNAME.NTX", [](std::string s) { return s[8] = 9, s; }, "4G\r", Expect::kRebuilt, ""},
      {"record number zero", "RELDATE.NTX", [](std::string s) { return put32(s, s.size() - 4, 0), s; }, "5\r", Expect::kRebuilt, ""},
      {"key width zero", "ADDDATE.NTX", [](std::string s) { return put16(s, 12, 0), s; }, "6\r", Expect::kRebuilt, ""},
      {"a table file", "DBTYPES.NTX", [](std::string) { return testing::read_file(testing::fixtures_dir() / "catalogue" / "DBTYPES.DBF"); }, kPickList, Expect::kRebuilt, ""},
      {"index of a larger catalogue", "NAME.NTX", [](std::string) { return index_of_larger_catalogue(); }, kWalkRecords, Expect::kRebuilt, ""},
      {"key expression naming no field", "NAME.NTX", [](std::string s) { return s.replace(32, 10, "uppe(nxme)"), s; }, kWalkRecords, Expect::kRebuilt, ""},
      {"missing beside NAME.NTX", "ADDDATE.NTX", nullptr, "6yN", Expect::kOpenError, "ADDDATE.NTX (2)"},
      // The saved answers: the unreadable rest is ignored, the archive
      // viewer proposes what was read (here "A:" when DEFZIP was lost).
      {"empty", "DEFAULT.MEM", [](std::string) { return std::string(); }, kDefaultsShown, Expect::kRuns, "located? A:"},
      {"cut inside the first header", "DEFAULT.MEM", [](std::string s) { return cut(s, 20); }, kDefaultsShown, Expect::kRuns, "located? A:"},
      {"cut inside the DEFZIP value", "DEFAULT.MEM", [](std::string s) { return cut(s, entry_of(s, "DEFZIP") + 32 + 3); }, kDefaultsShown, Expect::kRuns, "located? A:"},
      {"DEFZIP length past the end", "DEFAULT.MEM", [](std::string s) { return put16(s, entry_of(s, "DEFZIP") + 16, 0xFFFF), s; }, kDefaultsShown, Expect::kRuns, "located? A:"},
      {"unknown type byte", "DEFAULT.MEM", [](std::string s) { return s[entry_of(s, "DEFZIP") + 11] = static_cast<char>(0xD8), s; }, kDefaultsShown, Expect::kRuns, "located? A:"},
      {"end byte missing", "DEFAULT.MEM", [](std::string s) { return cut(s, s.size() - 1); }, kDefaultsShown, Expect::kRuns, "located? C:\\ZIPS"},
      {"DEFZIP a number", "DEFAULT.MEM", [](std::string) { return defaults_with([](tables::Memory& m) { m.set("DEFZIP", Value::number(42, 10, 0)); }); }, kDefaultsShown, Expect::kRuns, "located?"},
      {"DEFZIP a date", "DEFAULT.MEM", [](std::string) { return defaults_with([](tables::Memory& m) { m.set("DEFZIP", Value::date(tables::Date::from_ymd(2026, 12, 22).value())); }); }, kDefaultsShown, Expect::kRuns, "located?"},
      {"DEFZIP logical true", "DEFAULT.MEM", [](std::string) { return defaults_with([](tables::Memory& m) { m.set("DEFZIP", Value::logical(true)); }); }, kDefaultsShown, Expect::kRuns, "located? A:"},
      {"DEFZIP of 60,000 characters", "DEFAULT.MEM", [](std::string) { return defaults_with([](tables::Memory& m) { m.set("DEFZIP", Value::text(std::string(60000, 'Z'))); }); }, kDefaultsShown, Expect::kRuns, "located? ZZZZ"},
      {"a name without its NUL", "DEFAULT.MEM", [](std::string s) { return s.replace(entry_of(s, "DEFZIP"), 11, "DEFZIPXXXXX"), s; }, kDefaultsShown, Expect::kRuns, "located? A:"},
      {"a table file", "DEFAULT.MEM", [](std::string) { return testing::read_file(testing::fixtures_dir() / "catalogue" / "DBTYPES.DBF"); }, kDefaultsShown, Expect::kRuns, "located? A:"},
      // The merge batch: a damaged one is reported and kept, the catalogue
      // untouched; only a whole batch is merged and deleted.
      {"cut in the header", "MORERECS.DBF", [](std::string s) { return cut(s, 40); }, kOpenAnswers, Expect::kOpenError, "MORERECS.DBF (13)", true},
      {"cut inside a record", "MORERECS.DBF", [](std::string s) { return cut(s, s.size() - 30); }, kOpenAnswers, Expect::kOpenError, "MORERECS.DBF (13)", true},
      {"count lies", "MORERECS.DBF", [](std::string s) { return put32(s, 4, 500), s; }, kOpenAnswers, Expect::kOpenError, "MORERECS.DBF (13)", true},
      {"missing memo file", "MORERECS.DBT", nullptr, kOpenAnswers, Expect::kOpenError, "MORERECS.DBT (2)", true},
      {"memo file cut", "MORERECS.DBT", [](std::string s) { return cut(s, 600); }, kOpenAnswers, Expect::kOpenError, "MORERECS.DBT (13)", true},
      // The README: any bytes are text to show or print.
      {"empty", "README", [](std::string) { return std::string(); }, kReadReadme, Expect::kRuns, "Reports and Conversion Menu"},
      {"binary bytes", "README", garbage, kReadReadme, Expect::kRuns, "Reports and Conversion Menu"},
      {"one line of 300,000 bytes", "README", [](std::string) { return std::string(300000, 'w'); }, kReadReadme + "\x06\x04\x04", Expect::kRuns, "Reports and Conversion Menu"},
      {"carriage returns only", "README", [](std::string) { return std::string(5000, '\r'); }, kReadReadme + "\x03\x03", Expect::kRuns, "Reports and Conversion Menu"},
      {"binary bytes printed", "README", garbage, kPrintReadme, Expect::kRuns, "Reports and Conversion Menu"},
      // The archives: unzip reports what it cannot unpack; the list shows what
      // arrived, and the archive stays as it was.
      {"cut in half", "ZIPS/PRINTER.ZIP", zip_cut_in_half, kArchiveView, Expect::kRuns, ""},
      {"garbage", "ZIPS/PRINTER.ZIP", garbage, kArchiveView, Expect::kRuns, ""},
      {"empty", "ZIPS/PRINTER.ZIP", [](std::string) { return std::string(); }, kArchiveView, Expect::kRuns, ""},
      {"central directory cut off", "ZIPS/PRINTER.ZIP", [](std::string s) { return cut(s, s.size() - 30); }, kArchiveView, Expect::kRuns, ""},
      {"member sizes lie", "ZIPS/PRINTER.ZIP",
       [](std::string s) {
         put32(s, 18, 0x7FFFFFFF);  // the first local header's compressed and plain sizes
         put32(s, 22, 0x7FFFFFFF);
         return s;
       },
       kArchiveView, Expect::kRuns, ""},
  };
  return kCases;
}

// What tarsel-convert --check says of each damaged table or memo file above.
const std::map<std::string, std::string>& damage_reports() {
  // Keys are what named() makes of a case; values are text that must occur somewhere in the
  // report, so a short one such as "table cut short" leaves the rest open. Numbers follow from the
  // damage: "cut inside record 31" keeps 609 + 30 * 323 + 100 = 10399 bytes, which is 30 whole
  // records and part of another.
  static const std::map<std::string, std::string> kReports = {
      {"TARSEL.DBF: empty", "header: the file is empty"},
      {"TARSEL.DBF: cut in the prologue", "header: header cut short"},
      {"TARSEL.DBF: cut in the field list", "header: header length does not fit the file"},
      {"TARSEL.DBF: cut after the header", "table cut short: 0 of the 60 records the header counts are whole"},
      {"TARSEL.DBF: cut inside record 31", "table cut short: 30 of the 60 records the header counts are whole"},
      {"TARSEL.DBF: count lies: a million records", "header: record count 1000000, but the file holds 60 records"},
      {"TARSEL.DBF: count lies: 4 billion", "header: record count 4294967295, but the file holds 60 records"},
      {"TARSEL.DBF: count lies: 3 records", "header: record count 3, but the file holds 60 records"},
      {"TARSEL.DBF: header length past the file", "header: header length does not fit the file"},
      {"TARSEL.DBF: header length inside the field list", "header: field list does not fit the header"},
      {"TARSEL.DBF: record length shorter than the fields", "header: fields do not fit the record"},
      {"TARSEL.DBF: record length longer than the fields", "header: record length 4000, but the fields take 323 bytes"},
      {"TARSEL.DBF: record length zero", "header: fields do not fit the record"},
      {"TARSEL.DBF: unknown version byte", "version byte 42h (unknown) is not supported"},
      {"TARSEL.DBF: unknown field type for NAME", "field NAME: type Q is not a field type of dBASE III tables"},
      {"TARSEL.DBF: NAME declared numeric", "record 1, field NAME: number not in dBASE form"},
      {"TARSEL.DBF: DESCRIPTIO declared a date", "record 1, field DESCRIPTIO: date not in dBASE form"},
      {"TARSEL.DBF: field of width zero", "header: bad field descriptor"},
      {"TARSEL.DBF: field list not ended", "header: field list does not fit the header"},
      {"TARSEL.DBF: memo pointers past the memo file", "record 1, field DESCRIPTIO: memo pointer past the end of the memo file"},
      {"TARSEL.DBF: memo pointers of 4 billion blocks", "record 60, field DESCRIPTIO: memo pointer past the end of the memo file"},
      {"TARSEL.DBF: replaced by a memo file", "is not supported"},
      {"TARSEL.DBT: missing", "memo file TARSEL.DBT is missing"},
      {"TARSEL.DBT: empty", "memo pointer past the end of the memo file"},
      {"TARSEL.DBT: cut in the header block", "memo pointer past the end of the memo file"},
      {"TARSEL.DBT: cut inside a memo", "memo without an end"},
      {"TARSEL.DBT: memos without end marks", "record 1, field DESCRIPTIO: memo without an end"},
      {"DBTYPES.DBF: cut in the prologue", "header: header cut short"},
      {"DBTYPES.DBF: cut inside a record", "table cut short"},
      {"DBTYPES.DBF: count lies", "header: record count 70000, but the file holds"},
      {"DBTYPES.DBF: unknown version byte", "version byte 07h (Visual Objects) is not supported"},
      {"DBTYPES.DBF: unknown field type", "type ? is not a field type of dBASE III tables"},
      {"DBTYPES.DBT: missing memo file", "memo file DBTYPES.DBT is missing"},
      {"DBTYPES.DBT: memo file cut", "memo pointer past the end of the memo file"},
      {"MORERECS.DBF: cut in the header", "header: header length does not fit the file"},
      {"MORERECS.DBF: cut inside a record", "table cut short"},
      {"MORERECS.DBF: count lies", "header: record count 500, but the file holds"},
      {"MORERECS.DBT: missing memo file", "memo file MORERECS.DBT is missing"},
      {"MORERECS.DBT: memo file cut", "memo"},
  };
  return kReports;
}

// The output and exit status of a command.
std::pair<std::string, int> output_of(const std::string& command) {
  testing::CommandResult result = testing::run_command(command);
  return {std::move(result.output), result.exit_status};
}

// Runs the check on a fresh catalogue for each damaged table or memo file and looks for the
// expected text. The closing loop runs it on the three undamaged tables, which must give status 0;
// without it a check that complained about everything would pass.
TEST(DamageReportTest, TheCheckNamesEveryDamageOfATableOrMemoFile) {
  const std::string convert = testing::built_program("tools/convert/tarsel-convert").string();
  int checked = 0;
  for (const Case& c : cases()) {
    const std::string file = c.file;
    if (!file.ends_with(".DBF") && !file.ends_with(".DBT")) continue;
    SCOPED_TRACE(named(c.what, c));
    const auto expected = damage_reports().find(named(c.what, c));
    // A new .DBF or .DBT case must get its entry in damage_reports(), or the test stops here.
    ASSERT_NE(expected, damage_reports().end()) << "no report expected for this damage";
    testing::TempDir dir;
    testing::copy_fixture_catalogue(dir.path(), true);
    const fs::path damaged = dir / file;
    if (c.damage)
      testing::write_file(damaged, c.damage(testing::read_file(damaged)));
    else
      fs::remove(damaged);
    // A memo file is checked through the table it belongs to: TARSEL.DBT loses its last four
    // characters and becomes TARSEL.DBF. For a damaged table the name comes out unchanged.
    const std::string table = file.substr(0, file.size() - 4) + ".DBF";
    // Changing to the directory first lets the table be given by its bare name, which is what the
    // report must begin with below.
    const auto [report, status] = output_of("cd " + dir.path().string() + " && " + convert + " " + table + " --check");
    EXPECT_EQ(status, 1) << report;
    EXPECT_NE(report.find(expected->second), std::string::npos) << report;
    EXPECT_TRUE(report.starts_with(table + ": ")) << report;
    ++checked;
  }
  // Every case checked above has found its entry, so a difference here means an entry whose case
  // was renamed or taken out.
  EXPECT_EQ(checked, static_cast<int>(damage_reports().size()));
  for (const char* table : {"TARSEL.DBF", "DBTYPES.DBF", "MORERECS.DBF"}) {
    testing::TempDir dir;
    testing::copy_fixture_catalogue(dir.path(), true);
    const auto [report, status] = output_of("cd " + dir.path().string() + " && " + convert + " " + table + " --check");
    EXPECT_EQ(status, 0) << report;
  }
}

class DamagedFilesTest : public ::testing::Test {
 protected:
  // The fixture catalogue with its indexes built by a first start, saved
  // answers, a README and an archive for the product PRINTER.
  void prepare(World& w, bool with_morerecs) {
    // Without the MORERECS files, which are added only after the first start.
    testing::copy_fixture_catalogue(w.cat(), false);
    testing::write_file(w.cat() / "README", kReadme);
    w.make_archive(w.zips() / "PRINTER.ZIP",
                   {{"READ.ME", "Printer driver\r\n"}, {"DRIVER.TXT", std::string(3000, 'd')}});
    // This start has to come before the damage, since it builds the index files that some cases
    // then spoil. It also has to come before the MORERECS files are copied: a whole batch would be
    // merged and deleted by it, leaving nothing to damage.
    ProgramRun first = w.run_program("");
    ASSERT_EQ(first.end, ProgramRun::End::kKeysRanOut);
    testing::write_file(w.cat() / "DEFAULT.MEM", good_defaults());
    if (with_morerecs)
      for (const char* name : {"MORERECS.DBF", "MORERECS.DBT"})
        fs::copy_file(testing::fixtures_dir() / "catalogue" / name, w.cat() / name);
  }
  static fs::path file_of(const World& w, const Case& c) {
    // The prefix is only a marker for the archive directory: "ZIPS/PRINTER.ZIP" becomes
    // PRINTER.ZIP in w.zips(), and any other name is taken from the catalogue directory.
    const std::string f = c.file;
    return f.starts_with("ZIPS/") ? w.zips() / f.substr(5) : w.cat() / f;
  }
  static void damage(const World& w, const Case& c) {
    const fs::path p = file_of(w, c);
    // An empty std::function throws when called, so removal is settled before the damage is
    // applied.
    if (!c.damage) {
      fs::remove(p);
      return;
    }
    testing::write_file(p, c.damage(testing::read_file(p)));
  }
  // Files that the program writes by design in this case.
  static bool may_change(const Case& c, const std::string& file) {
    if (file.starts_with("CAT/$.TMP/")) return true;  // the archive viewer's work directory
    if (file == "printer.out" || file == "CAT/DATABASE.COL") return true;
    // Only in a rebuild case. In a kRuns case such as the key expression naming no field, the
    // index files must stay byte for byte the same, so a needless rebuild that changes them fails
    // the test.
    if (c.expect == Expect::kRebuilt && file.ends_with(".NTX")) return true;
    return false;
  }
};

TEST_F(DamagedFilesTest, EveryDamageIsReportedOrReadAndNoFileOfTheUserChanges) {
  int tried = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(named(c.what, c));
    World w;
    prepare(w, c.with_morerecs);
    damage(w, c);
    const auto before = hash_tree(w.root());
    alarm(60);  // a run that hangs ends the test run here
    ProgramRun run = w.run_program(c.keys);
    alarm(0);
    ++tried;
    testing::ScreenView screen(*run.ctx);
    const std::string row0 = screen.row_trimmed(0);
    switch (c.expect) {
      case Expect::kOpenError:
        EXPECT_TRUE(row0.starts_with("Proc ")) << row0;
        EXPECT_NE(row0.find(std::string(", open error ") + c.shows), std::string::npos) << row0;
        EXPECT_TRUE(screen.text_at(0, 65, "Retry? (Y/N)")) << row0;
        EXPECT_EQ(run.end, ProgramRun::End::kProgramExit);
        break;
      case Expect::kFatal:
        EXPECT_NE(row0.find(c.shows), std::string::npos) << row0;
        EXPECT_EQ(run.end, ProgramRun::End::kProgramExit);
        break;
      case Expect::kRuns:
      case Expect::kRebuilt:
        EXPECT_FALSE(row0.find("Proc ") != std::string::npos || row0.find("proc ") != std::string::npos)
            << row0;
        EXPECT_EQ(run.end, ProgramRun::End::kKeysRanOut) << run.exit_message;
        EXPECT_NE(screen.screen_trimmed().find(c.shows), std::string::npos) << screen.screen_trimmed();
        break;
    }
    if (c.expect == Expect::kRebuilt)
      for (const char* f : kIndexFiles) {
        tables::IndexFile index;
        EXPECT_TRUE(tables::IndexFile::read(w.cat() / f, index, kAnyTableSize).ok()) << f << " not rebuilt";
      }
    const auto after = hash_tree(w.root());
    for (const auto& [file, hash] : before) {
      if (may_change(c, file)) continue;
      const auto it = after.find(file);
      EXPECT_TRUE(it != after.end() && it->second == hash)
          << file << (it == after.end() ? " removed" : " changed");
    }
    for (const auto& [file, hash] : after)
      EXPECT_TRUE(before.count(file) || may_change(c, file)) << file << " created";
  }
  RecordProperty("corruptions_tried", tried);
  std::printf("[ figures  ] %d damaged files tried\n", tried);
}

long peak_resident_kb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The products' names as NAME.NTX keys them, in record order.
std::vector<std::string> name_keys(const fs::path& catalogue) {
  tables::Table table;
  EXPECT_TRUE(table.open(catalogue, std::nullopt).ok());
  const int name = table.field_index("NAME");
  std::vector<std::string> keys;
  for (std::uint32_t r = 1; r <= table.record_count(); ++r)
    keys.push_back(util::upper_ascii(std::string(table.raw_field(table.record(r), name))));
  return keys;
}

class DamagedIndexTest : public DamagedFilesTest {};

// A planted NAME.NTX whose every key is that of another record: a look-up
// lands on the wrong product. The seek finds it out, the run ends on the
// failure, and the next start builds the indexes anew and finds the product.
TEST_F(DamagedIndexTest, ALookUpLandingOnAnotherKeysRecordIsCorruptionAndTheNextStartRebuilds) {
  World w;
  prepare(w, false);
  const std::vector<std::string> keys = name_keys(w.cat() / "TARSEL.DBF");
  std::string rotated;  // record r gets the key of record r + 1
  for (std::size_t r = 0; r < keys.size(); ++r) rotated += keys[(r + 1) % keys.size()];
  const auto planted = tables::IndexFile::from_keys("uppe(name)", tables::KeyType::kText, keys[0].size(), rotated);
  ASSERT_TRUE(planted.write(w.cat() / "NAME.NTX").ok());
  const std::string sought = keys[1].substr(0, 6);

  ProgramRun first = w.run_program("1" + sought + "\r");
  EXPECT_EQ(first.end, ProgramRun::End::kProgramExit);
  EXPECT_NE(testing::ScreenView(*first.ctx).row_trimmed(0).find("index file corrupted"), std::string::npos);
  first.ctx.reset();

  ProgramRun second = w.run_program("1" + sought + "\r");
  EXPECT_EQ(second.end, ProgramRun::End::kKeysRanOut) << second.exit_message;
  EXPECT_NE(util::upper_ascii(testing::ScreenView(*second.ctx).screen_trimmed()).find(sought), std::string::npos);
  tables::IndexFile rebuilt;
  ASSERT_TRUE(tables::IndexFile::read(w.cat() / "NAME.NTX", rebuilt, keys.size()).ok());
  EXPECT_EQ(rebuilt.size(), keys.size());
}

// A sparse TYPE.NTX whose header counts 2^26 entries, as long as they
// would make it, beside a catalogue with two bytes after its records: it
// is built anew at the start, before anything is allocated for its count.
TEST_F(DamagedIndexTest, AnIndexCountingFarMoreEntriesThanRecordsIsRebuiltWithoutAllocatingForThem) {
  World w;
  prepare(w, false);
  const fs::path type_index = w.cat() / "TYPE.NTX";
  std::string index = testing::read_file(type_index);
  const std::size_t width = index[12] | (index[13] << 8);
  const std::size_t expression = index[14] | (index[15] << 8);
  constexpr std::uint32_t kClaimed = 1u << 26;
  put32(index, 16, kClaimed);
  index.resize(32 + expression);
  testing::write_file(type_index, index);
  const std::uint64_t recnos_at = 32 + expression + std::uint64_t{kClaimed} * width;
  ASSERT_EQ(::truncate(type_index.c_str(), static_cast<off_t>(recnos_at + std::uint64_t{kClaimed} * 4)), 0);
  // The entries checked when the file is opened name records that exist.
  std::string recnos;
  for (std::size_t i = 0; i < tables::IndexFile::kCheckedAtOpen; ++i) recnos += std::string("\x01\0\0\0", 4);
  std::FILE* f = std::fopen(type_index.c_str(), "r+b");
  ASSERT_TRUE(f && std::fseek(f, static_cast<long>(recnos_at), SEEK_SET) == 0);
  std::fwrite(recnos.data(), 1, recnos.size(), f);
  std::fclose(f);
  testing::write_file(w.cat() / "TARSEL.DBF", testing::read_file(w.cat() / "TARSEL.DBF") + "\x1A\x1A");

  const long before = peak_resident_kb();
  ProgramRun run = w.run_program(kBrowse);
  EXPECT_EQ(run.end, ProgramRun::End::kKeysRanOut) << run.exit_message;
  EXPECT_LT(peak_resident_kb() - before, 128 * 1024);
  tables::IndexFile rebuilt;
  ASSERT_TRUE(tables::IndexFile::read(type_index, rebuilt, kAnyTableSize).ok());
  EXPECT_EQ(rebuilt.size(), 60u);
}

// A DEFAULT.MEM of sound entries followed by a hole of 8 GB: damaged, so
// the archive viewer proposes its first location; nothing is read past the
// length four entries can have.
TEST_F(DamagedFilesTest, SavedAnswersFollowedByAHoleOfGigabytesAreDamagedAndCostNothing) {
  World w;
  prepare(w, false);
  const fs::path defaults = w.cat() / "DEFAULT.MEM";
  ASSERT_EQ(::truncate(defaults.c_str(), off_t{8} << 30), 0);
  const long before = peak_resident_kb();
  ProgramRun run = w.run_program(kDefaultsShown);
  EXPECT_EQ(run.end, ProgramRun::End::kKeysRanOut) << run.exit_message;
  EXPECT_NE(testing::ScreenView(*run.ctx).screen_trimmed().find("located? A:"), std::string::npos);
  EXPECT_LT(peak_resident_kb() - before, 64 * 1024);
}

// TARSEL.DBT as its header block and then a hole of 1 GB without an end
// byte, so that every memo of the catalogue runs on into the hole.
void make_memo_file_a_hole(const fs::path& dbt) {
  testing::write_file(dbt, testing::read_file(dbt).substr(0, 512));
  ASSERT_EQ(::truncate(dbt.c_str(), off_t{1} << 30), 0);
}

// The record screen, its next records and the memo window on such memos:
// each shows the first mebibyte, in memory bounded whatever the file holds.
TEST_F(DamagedFilesTest, MemosRunningIntoAHoleOfAGigabyteCostTheCapNotTheFile) {
  World w;
  prepare(w, false);
  make_memo_file_a_hole(w.cat() / "TARSEL.DBT");
  const long before = peak_resident_kb();
  ProgramRun run = w.run_program(kWalkRecords);
  EXPECT_EQ(run.end, ProgramRun::End::kKeysRanOut) << run.exit_message;
  EXPECT_LT(peak_resident_kb() - before, 128 * 1024);
}

// The damage report reads every memo of such a file, names each one cut
// at the cap, and stays bounded in memory.
TEST(DamageReportTest, MemosRunningIntoAHoleAreReportedCutInBoundedMemory) {
  testing::TempDir dir;
  testing::copy_fixture_catalogue(dir.path(), false);
  make_memo_file_a_hole(dir / "TARSEL.DBT");
  const std::string convert = testing::built_program("tools/convert/tarsel-convert").string();
  const auto [report, status] = output_of("cd " + dir.path().string() + " && " + convert + " TARSEL.DBF --check");
  EXPECT_EQ(status, 1) << report;
  EXPECT_NE(report.find("record 1, field DESCRIPTIO: memo longer than 1048576 bytes, read up to there"),
            std::string::npos)
      << report.substr(0, 2000);
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  EXPECT_LT(children.ru_maxrss, 256 * 1024);
}

}  // namespace
}  // namespace tarsel::reliability
