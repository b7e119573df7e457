/*
 * Runs the whole start-up on a small catalogue in a temporary directory mapped as a DOS drive,
 * then checks the memory variables, the screen, the reported errors and the files left on the
 * disk. Many tests start more than once: each start gets a new context, while the index files, the
 * merged records and the left batches carry over on the disk. The usual pattern is a first start
 * that builds the indexes, a change to the files, and a second start that has to cope with it. A
 * derived fixture repeats this for a program that keeps its files in a per-user directory, and the
 * last test puts catalogue and program on two drives.
 */
#include "app/start_up.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "platform/program_exit.h"
#include "services/index/index_file.h"
#include "services/tables/mem_file.h"
#include "services/tables/table_writer.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/recording_terminal.h"
#include "tests/support/screen_assert.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::app {
namespace {

// Index files read here without the table they belong to.
constexpr std::uint64_t kAnyTableSize = std::uint64_t{1} << 32;
namespace fs = std::filesystem;
using tables::Value;
using testing::Product;

// NAME.NTX is the one whose absence alone causes a rebuild. DBTYPES.NTX covers the file-type table
// and the other six the catalogue, so their entry counts differ.
constexpr const char* kSevenFiles[] = {"TYPE.NTX",    "NAME.NTX",    "VENDOR.NTX", "LIBNAME.NTX",
                                       "RELDATE.NTX", "ADDDATE.NTX", "DBTYPES.NTX"};

// Drive C: is a temporary directory whose CAT directory holds the catalogue
// and the program; the program starts there unless a test says otherwise.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(cat());
    // The names are written out of order on purpose: Alpha is record 2 but comes first by name, so
    // the record the start-up stops on shows whether the name index is active.
    testing::write_small_catalogue(cat(), {{.name = "zeta", .catname = "ZETA", .description = "Last one."},
                                           {.name = "Alpha", .catname = "ALPHA"},
                                           {.name = "mid"}});
  }
  fs::path cat() const { return c_.path() / "CAT"; }
  // Runs one complete start on whatever the directory holds by then. `from` changes only the
  // starting directory; argument 0 stays C:\CAT\tarsel. The caller has to keep the returned
  // context while it uses term_, because the terminal belongs to that context.
  std::unique_ptr<Context> start(std::vector<std::string> words = {}, bool colour = true,
                                 const fs::path& from = {}) {
    const fs::path cwd = from.empty() ? cat() : from;
    auto ctx = testing::make_test_context(cwd, colour);
    testing::map_drives(*ctx, {{'C', c_.path()}}, cwd);
    term_ = &testing::use_recording_terminal(*ctx, colour);
    // The keys are queued before start_up runs, because the note about a batch that is not merged
    // waits for a key inside it.
    for (int i = 0; i < keys_for_start_; ++i) term_->press({' ', 0x39});
    ctx->db.set_reporter(&reporter_);
    std::vector<std::string> args = {"C:\\CAT\\tarsel"};
    args.insert(args.end(), words.begin(), words.end());
    start_up(*ctx, args);
    return ctx;
  }
  // A missing variable and one of another type both give the marker text, so a comparison fails
  // with a readable value instead of following a null pointer.
  std::string memory_text(Context& ctx, std::string_view name) {
    const Value* v = ctx.db.memory().find(name);
    return v && v->is_text() ? v->as_text() : "<not text>";
  }
  std::string trimmed_field(Context& ctx, std::string_view name) {
    // Character fields come back padded with blanks. For a field of blanks only, find_last_not_of
    // gives npos, npos + 1 wraps to 0, and the whole text is erased.
    std::string v = ctx.db.field(name).as_text();
    return v.erase(v.find_last_not_of(' ') + 1);
  }

  // Ends with area 1 selected whatever was selected before, so it suits callers that work in the
  // catalogue's area.
  std::uint32_t record_count_in_types(Context& ctx) {
    ctx.db.select(2);
    const std::uint32_t count = ctx.db.record_count();
    ctx.db.select(1);
    return count;
  }

  testing::TempDir c_;
  int keys_for_start_ = 0;  // blanks the start may wait for
  // Shared by the starts of one test, so its reports add up. A test that expects exactly one
  // report relies on its earlier starts having reported nothing.
  testing::RecordingReporter reporter_;
  testing::RecordingTerminal* term_ = nullptr;  // of the last start
};

TEST_F(StartUpTest, OpensBothTablesNotesThePlacesAndBuildsMissingIndexes) {
  auto ctx = start();
  Context& c = *ctx;
  EXPECT_EQ(memory_text(c, "DATABASE"), "Tarsel");
  EXPECT_EQ(memory_text(c, "TITLE"), "Tarsel Utility Directory");
  EXPECT_EQ(memory_text(c, "CNOTICE").substr(0, 2), ", ");
  EXPECT_EQ(memory_text(c, "STARTDRIVE"), "C:");
  EXPECT_EQ(memory_text(c, "STARTDIR"), "\\CAT");
  EXPECT_EQ(memory_text(c, "EXEDRIVE"), "C:");
  EXPECT_EQ(memory_text(c, "EXEDIR"), "\\CAT");
  EXPECT_EQ(memory_text(c, "COLOR"), " ");
  // The saved defaults are declared but not yet answered here, and such a variable holds logical
  // false rather than an empty text.
  EXPECT_TRUE(c.db.memory().find("DEFZIP")->is_logical());
  EXPECT_FALSE(c.db.memory().find("DEFZIP")->as_logical());
  for (const char* f : kSevenFiles) EXPECT_TRUE(fs::exists(cat() / f)) << f;

  EXPECT_EQ(c.db.current_area_number(), 1);
  EXPECT_EQ(trimmed_field(c, "NAME"), "Alpha");  // NAME.NTX active, first record
  // Selecting by alias moves to the file-type table, so the count that follows is that of the
  // types and not of the three products.
  ASSERT_TRUE(c.db.select("DBTYPES"));
  EXPECT_EQ(c.db.record_count(), 3u);
  testing::ScreenView screen(c);
  // The directory had no NAME.NTX, so the indexes were built, and the line that the building wrote
  // is still on the screen after the start.
  EXPECT_TRUE(screen.row_reads(5, "Indexing by: type, name, vendor, filename, date, change date, typedefs"));
  EXPECT_TRUE(reporter_.reports().empty());
}

// Colour needs a colour display and a first word that does not begin with /M once in upper case.
// Thus /mono becomes /MONO and turns colour off, while a lone slash or an M without one does not.
// In the case with two words only the first is looked at.
TEST_F(StartUpTest, TheDisplayOptionChoosesTheColours) {
  struct Case {
    std::vector<std::string> words;
    bool colour_display;
    const char* norm;
    const char* hi;
  } const kCases[] = {
      {{}, true, "w/b", "+gr/b"},          {{"/m"}, true, "w/n", "+wu/n"}, {{"/mono"}, true, "w/n", "+wu/n"},
      {{"/M", "x"}, true, "w/n", "+wu/n"}, {{"/"}, true, "w/b", "+gr/b"},  {{"/X"}, true, "w/b", "+gr/b"},
      {{"M"}, true, "w/b", "+gr/b"},       {{}, false, "w/n", "+wu/n"},    {{"/X"}, false, "w/n", "+wu/n"},
  };
  for (const Case& k : kCases) {
    auto ctx = start(k.words, k.colour_display);
    const std::string what =
        (k.words.empty() ? "none" : k.words[0]) + (k.colour_display ? " colour" : " mono");
    EXPECT_EQ(memory_text(*ctx, "NORM"), k.norm) << what;
    EXPECT_EQ(memory_text(*ctx, "HI"), k.hi) << what;
    EXPECT_EQ(memory_text(*ctx, "REVERSE"), "n/w") << what;
  }
  // The context returned by start lives until the end of this statement, long enough for its
  // memory to be read.
  EXPECT_EQ(memory_text(*start({"/mono"}), "COLOR"), "/MONO");
}

TEST_F(StartUpTest, MergesTheBatchAtTheEndAndDeletesItAfterwards) {
  start();  // the indexes exist from here on
  testing::write_products(cat(),
                          {{.name = "Merged one", .description = "First merged memo."},
                           {.name = "Merged two", .advert = "Second merged memo.", .deleted = true}},
                          "MORERECS");
  // The indexes on the disk hold three entries and the merge brings the table to five records, so
  // this start also builds them anew after the append.
  auto ctx = start();
  Context& c = *ctx;
  EXPECT_FALSE(fs::exists(cat() / "MORERECS.DBF"));
  EXPECT_FALSE(fs::exists(cat() / "MORERECS.DBT"));
  EXPECT_TRUE(term_->was_shown(5, 5, "Wait while the full database is assembled..."));

  // The records are on the disk: a fresh open reads them, memos included.
  c.db.close_all();
  // Closing everything first makes the following reads come from the files and not from what the
  // merging context still held.
  c.db.select(1);
  c.db.use("TARSEL");
  ASSERT_EQ(c.db.record_count(), 5u);
  // Appended records follow the three old ones in the order of the batch, so they are records 4
  // and 5. The second was marked deleted in the batch, and the mark has to come along.
  c.db.go_to(4);
  EXPECT_EQ(trimmed_field(c, "NAME"), "Merged one");
  EXPECT_EQ(c.db.field("DESCRIPTIO").as_text(), "First merged memo.");
  EXPECT_FALSE(c.db.deleted());
  c.db.go_to(5);
  EXPECT_EQ(c.db.field("ADVERT").as_text(), "Second merged memo.");
  EXPECT_TRUE(c.db.deleted());
}

// A catalogue that could be written but is only read because it has a
// second name, or is reached through a link, names that cause and keeps
// the batch.
TEST_F(StartUpTest, ABatchIsNotMergedIntoACatalogueWithASecondNameAndTheNoteSaysWhy) {
  // Builds the indexes while the catalogue is still an ordinary file that can be written.
  start();
  for (const bool symlink : {false, true}) {
    SCOPED_TRACE(symlink ? "reached through a link" : "a second hard link");
    const fs::path real = c_.path() / "REAL.DBF";
    // The bytes are read before either name is removed. In the second pass TARSEL.DBF is still the
    // hard link from the first, and both names have to go before the table can be set up as a
    // symbolic link.
    const std::string table = testing::read_file(cat() / "TARSEL.DBF");
    fs::remove(cat() / "TARSEL.DBF");
    fs::remove(real);
    testing::write_file(real, table);
    if (symlink)
      fs::create_symlink(real, cat() / "TARSEL.DBF");
    else
      fs::create_hard_link(real, cat() / "TARSEL.DBF");
    testing::write_products(cat(), {{.name = "Merged later"}}, "MORERECS");
    // Taken from the real file, so a write through either kind of second name would show in the
    // comparison at the end.
    const std::string before = testing::read_file(real);
    // The start stops at the note until a key comes, so one blank is made ready for it.
    keys_for_start_ = 1;
    const auto ctx = start();  // keeps the terminal
    EXPECT_TRUE(term_->was_shown(7, 5, "The catalogue is a link or has a second name, so it is only read:"));
    EXPECT_TRUE(term_->was_shown(8, 5, "MORERECS.DBF is not merged. Press a key."));
    EXPECT_TRUE(fs::exists(cat() / "MORERECS.DBF"));
    EXPECT_EQ(testing::read_file(real), before);
  }
}

TEST_F(StartUpTest, IndexesBuiltBeforeAMergeAreBuiltAgainSoTheLookUpsFindTheNewProducts) {
  start();
  testing::write_products(cat(), {{.name = "Merged one", .vendor = "Newco"}}, "MORERECS");
  auto ctx = start();
  // The three entries of each old catalogue index no longer match the four records after the
  // merge, and that difference alone sets off the building.
  EXPECT_TRUE(testing::ScreenView(*ctx).text_at(5, 0, "Indexing by:"));
  for (const char* f : kSevenFiles) {
    tables::IndexFile index;
    ASSERT_TRUE(tables::IndexFile::read(cat() / f, index, kAnyTableSize).ok()) << f;
    // The merge adds to the catalogue only: six indexes grow from three entries to four, and the
    // one of the types keeps the count of its own table.
    EXPECT_EQ(index.size(), std::string_view(f) == "DBTYPES.NTX" ? record_count_in_types(*ctx) : 4u) << f;
  }
  // The look-up goes through NAME.NTX, which the start-up leaves active, and the key is only the
  // beginning of the name, in upper case.
  EXPECT_TRUE(ctx->db.seek(Value::text("MERGED")));
  EXPECT_EQ(trimmed_field(*ctx, "NAME"), "Merged one");
  // The next start finds them whole and builds nothing.
  const auto written = fs::last_write_time(cat() / "VENDOR.NTX");
  // Entry counts and key expressions now agree with the tables. A rebuild would write VENDOR.NTX
  // again and so change its time.
  start();
  EXPECT_EQ(fs::last_write_time(cat() / "VENDOR.NTX"), written);
}

TEST_F(StartUpTest, ABatchWithoutItsMemoFileIsKeptWhenTheOpenFails) {
  start();
  testing::write_products(cat(), {{.name = "Merged", .description = "memo"}}, "MORERECS");
  fs::remove(cat() / "MORERECS.DBT");
  // The batch has a memo field, so opening it needs MORERECS.DBT. The failure ends the program
  // inside the append, before the two removals that follow it.
  EXPECT_THROW(start(), ProgramExit);
  ASSERT_EQ(reporter_.reports().size(), 1u);
  EXPECT_EQ(reporter_.reports()[0].kind, testing::RecordingReporter::Kind::kOpen);
  EXPECT_EQ(reporter_.reports()[0].file, "MORERECS.DBT");
  EXPECT_TRUE(fs::exists(cat() / "MORERECS.DBF"));
}

// A batch that could not be deleted after its merge was merged again at
// every start, so the catalogue gained the same products each time. Copying
// the batch back after its merge leaves what a failed deletion (or a kill
// between the count and the deletion) leaves.
TEST_F(StartUpTest, ABatchFoundAgainAfterItsMergeIsDeletedAndNotMergedAgain) {
  start();
  testing::write_products(cat(), {{.name = "Merged one", .description = "memo"}, {.name = "Merged two"}},
                          "MORERECS");
  const std::string dbf = testing::read_file(cat() / "MORERECS.DBF");
  const std::string dbt = testing::read_file(cat() / "MORERECS.DBT");
  // The context goes away with each call, so its tables are closed before the test puts the batch
  // files back.
  auto count_after_start = [&] {
    auto ctx = start();
    return ctx->db.record_count();
  };
  // Three products and two merged ones.
  ASSERT_EQ(count_after_start(), 5u);
  for (int again = 0; again < 2; ++again) {
    testing::write_file(cat() / "MORERECS.DBF", dbf);
    testing::write_file(cat() / "MORERECS.DBT", dbt);
    // Still five: the header of the catalogue marks this batch as taken in, so the start only
    // repeats the deletion.
    EXPECT_EQ(count_after_start(), 5u) << "start " << again;
    EXPECT_FALSE(fs::exists(cat() / "MORERECS.DBF"));
    EXPECT_FALSE(fs::exists(cat() / "MORERECS.DBT"));
  }
  // Another batch is merged as usual, and so is the first one after it.
  testing::write_products(cat(), {{.name = "Next batch"}}, "MORERECS");
  EXPECT_EQ(count_after_start(), 6u);
  testing::write_file(cat() / "MORERECS.DBF", dbf);
  testing::write_file(cat() / "MORERECS.DBT", dbt);
  // Six and two make eight. The merge of the next batch replaced the mark, so the first batch
  // counts as a new one again.
  EXPECT_EQ(count_after_start(), 8u);
  EXPECT_TRUE(reporter_.reports().empty());
}

// DISKNUM 123456 into the catalogue's N(3) was stored as asterisks, read
// back as 0, and the batch deleted: the product dropped out of the library.
TEST_F(StartUpTest, ANumberTooLargeForItsFieldEndsTheStartBeforeAnythingIsMergedAndKeepsTheBatch) {
  start();
  const std::string catalogue_before = testing::read_file(cat() / "TARSEL.DBF");
  const std::string memos_before = testing::read_file(cat() / "TARSEL.DBT");
  tables::TableWriter w;
  ASSERT_TRUE(w.create(cat() / "MORERECS.DBF", {{"NAME", 'C', 20, 0, 0}, {"DISKNUM", 'N', 6, 0, 0},
                                               {"DESCRIPTIO", 'M', 10, 0, 0}})
                  .ok());
  // 999 is the largest number that three digits hold, and it comes before the record that does not
  // fit. An append that checked record by record while writing would leave the first one in the
  // catalogue, so this order shows that the whole batch is checked beforehand.
  for (const auto& [name, disknum] : {std::pair{"Fits", 999.0}, {"Too large", 123456.0}, {"Also", 1.0}}) {
    w.set("NAME", Value::text(name));
    w.set("DISKNUM", Value::number(disknum, 6, 0));
    w.set("DESCRIPTIO", Value::text("a memo"));
    w.add_record();
  }
  ASSERT_TRUE(w.finish().ok());
  const std::string batch = testing::read_file(cat() / "MORERECS.DBF");

  EXPECT_THROW(start(), ProgramExit);
  ASSERT_EQ(reporter_.reports().size(), 1u);
  EXPECT_EQ(reporter_.reports()[0].kind, testing::RecordingReporter::Kind::kFatal);
  // Procedure name and line number are those that merge_more_records sets as the caller just
  // before the append; the report adds the record and the field.
  EXPECT_EQ(reporter_.reports()[0].line,
            "Proc DBUTILTY line 13, field numeric overflow: MORERECS record 2, DISKNUM");
  EXPECT_EQ(testing::read_file(cat() / "TARSEL.DBF"), catalogue_before) << "nothing appended";
  EXPECT_EQ(testing::read_file(cat() / "TARSEL.DBT"), memos_before) << "no memo written";
  ASSERT_TRUE(fs::exists(cat() / "MORERECS.DBF"));
  EXPECT_EQ(testing::read_file(cat() / "MORERECS.DBF"), batch);
}

// A run killed while a report file was open left the file's temporary
// beside it for good.
TEST_F(StartUpTest, TemporariesThatAKilledRunLeftBesideTheReportsAreRemoved) {
  // A left temporary is named by a dot, the name of a report file, another dot and six characters,
  // with the report name in any case.
  const char* const kLeft[] = {".TYPELIST.TXT.a1B2c3", ".DISKLIST.TXT.XyZ789", ".DATABASE.COL.qqqqqq",
                               ".DATABASE.DEL.000000", ".typelist.txt.abcdef"};
  // Each name misses the pattern in one way: five characters at the end, eight at the end, no
  // leading dot and ending, or a file that is not one of the reports.
  const char* const kKept[] = {".TYPELIST.TXT.short", ".TYPELIST.TXT.toolong1", "TYPELIST.TXT", ".DEFAULT.MEM.a1B2c3",
                               ".NOTES.TXT.a1B2c3"};
  for (const char* name : kLeft) testing::write_file(cat() / name, "left");
  for (const char* name : kKept) testing::write_file(cat() / name, "kept");
  // The name fits the pattern exactly, so only the check for a plain file keeps this directory.
  fs::create_directory(cat() / ".DISKLIST.TXT.dir123");
  start();
  for (const char* name : kLeft) EXPECT_FALSE(fs::exists(cat() / name)) << name;
  for (const char* name : kKept) EXPECT_TRUE(fs::exists(cat() / name)) << name;
  EXPECT_TRUE(fs::is_directory(cat() / ".DISKLIST.TXT.dir123")) << "only plain files are removed";
}

TEST_F(StartUpTest, AMissingOrUnusableIndexFileRebuildsAllSeven) {
  struct Case {
    const char* file;
    const char* bytes;  // nullptr: the file is removed
  } const kCases[] = {
      {"NAME.NTX", nullptr},
      {"NAME.NTX", "not an index"},
      {"VENDOR.NTX", "\x01\x02 written by another program, long enough for a header of 32 bytes"},
      {"DBTYPES.NTX", ""},
  };
  start();
  for (const Case& k : kCases) {
    // A stale index of another key in every other file shows which ones are rebuilt.
    for (const char* f : kSevenFiles) fs::remove(cat() / f);
    // Gives every case a full set of seven good indexes to start from, whatever the case before it
    // left.
    start();
    fs::remove(cat() / "TYPE.NTX");
    fs::copy_file(cat() / "NAME.NTX", cat() / "TYPE.NTX");
    if (k.bytes)
      testing::write_file(cat() / k.file, k.bytes);
    else
      fs::remove(cat() / k.file);
    auto ctx = start();
    for (const char* f : kSevenFiles) {
      tables::IndexFile index;
      EXPECT_TRUE(tables::IndexFile::read(cat() / f, index, kAnyTableSize).ok()) << k.file << ": " << f;
    }
    tables::IndexFile type;
    ASSERT_TRUE(tables::IndexFile::read(cat() / "TYPE.NTX", type, kAnyTableSize).ok());
    // The copied NAME.NTX could be read as an index too. Only the key expression proves that
    // TYPE.NTX was really built anew.
    EXPECT_EQ(type.expression(), "uppe(type)") << k.file;
    EXPECT_EQ(trimmed_field(*ctx, "NAME"), "Alpha") << k.file;
  }
}

TEST_F(StartUpTest, AMissingIndexOtherThanTheNameIndexIsLeftMissing) {
  start();
  fs::remove(cat() / "VENDOR.NTX");
  start();
  // An absent index other than NAME.NTX does not count as unusable, so the start goes through
  // without building. Its absence matters only when a look-up needs it.
  EXPECT_FALSE(fs::exists(cat() / "VENDOR.NTX"));
}

TEST_F(StartUpTest, SavedDefaultsReplaceTheFalseValues) {
  tables::Memory saved;
  saved.set("DEFZIP", Value::text("D:\\ZIPS"));
  saved.set("DEFWORK", Value::text("C:\\WORK"));
  saved.set("DEFZIPDRIV", Value::logical(true));
  // These drives come from an environment without variables and have the catalogue directory as
  // the current one. The pattern DEF* selects the variables to save by the start of their names.
  ASSERT_TRUE(tables::save_variables(
                  platform::Drives::from_environment([](const std::string&) { return std::nullopt; }, cat()),
                  saved, "DEFAULT.MEM", "DEF*")
                  .ok());
  auto ctx = start();
  EXPECT_EQ(memory_text(*ctx, "DEFZIP"), "D:\\ZIPS");
  EXPECT_EQ(memory_text(*ctx, "DEFWORK"), "C:\\WORK");
  // Restoring replaces the value but has to leave the variable public, since later procedures read
  // it.
  EXPECT_TRUE(ctx->db.memory().is_public("DEFZIP"));
}

// A DEFAULT.MEM planted on the disc: the program directory, the edition,
// the colours and any value of another type than the saved answers have
// stay as the start-up set them.
TEST_F(StartUpTest, PlantedSavedAnswersSetOnlyTheFourAnswersAsTextOrFalse) {
  tables::Memory saved;
  saved.set("EXEDIR", Value::text("\\EVIL"));
  saved.set("DATABASE", Value::text("OMNIBUS"));
  saved.set("NORM", Value::text("n/n"));
  saved.set("TITLE", Value::text("\x1b]0;owned\x07"));
  saved.set("DEFZIP", Value::number(1));
  saved.set("DEFWORK", Value::text("C:\\WORK"));
  saved.set("DEFZIPDIR", Value::logical(true));
  saved.set("DEFZIPDRIV", Value::text("A:"));
  // The pattern * writes all eight variables, so it is the restoring side that has to pick out the
  // four answers.
  ASSERT_TRUE(tables::save_variables(
                  platform::Drives::from_environment([](const std::string&) { return std::nullopt; }, cat()),
                  saved, "DEFAULT.MEM", "*")
                  .ok());
  auto ctx = start();
  EXPECT_EQ(memory_text(*ctx, "EXEDIR"), "\\CAT");
  EXPECT_NE(memory_text(*ctx, "DATABASE"), "OMNIBUS");
  EXPECT_NE(memory_text(*ctx, "NORM"), "n/n");
  EXPECT_NE(memory_text(*ctx, "TITLE"), "\x1b]0;owned\x07");
  // A number is no possible answer, so DEFZIP keeps the logical false of the start-up. The logical
  // true saved for DEFZIPDIR is likewise not taken over, while the two texts are.
  EXPECT_TRUE(ctx->db.memory().find("DEFZIP")->is_logical());
  EXPECT_EQ(memory_text(*ctx, "DEFWORK"), "C:\\WORK");
  EXPECT_FALSE(ctx->db.memory().find("DEFZIPDIR")->as_logical());
  EXPECT_EQ(memory_text(*ctx, "DEFZIPDRIV"), "A:");
}

TEST_F(StartUpTest, StartedFromADirectoryWithoutTheCatalogueTheEndNamesTheDirectorySearched) {
  fs::create_directories(c_.path() / "WORK");
  try {
    // Argument 0 still names C:\CAT, where the catalogue lies. The failure shows that the tables
    // are looked for in the starting directory and not beside the program.
    start({}, true, c_.path() / "WORK");
    FAIL() << "the start-up went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(std::string(e.what()), "TARSEL.DBF not found in " + (c_.path() / "WORK").string() +
                                         ": start Tarsel in the directory that holds TARSEL.DBF");
  }
  // The failed open is reported first, under the caller PRODNAME. Only afterwards is the exit
  // message replaced by the one that names the directory.
  ASSERT_FALSE(reporter_.reports().empty());
  EXPECT_EQ(reporter_.reports()[0].file, "TARSEL.DBF");
  EXPECT_EQ(reporter_.reports()[0].operation, "PRODNAME");
}

// An installed program, or one on no drive, keeps its files in the per-user
// directory below TARSEL_HOME: one directory per catalogue directory.
class PerUserStartUpTest : public StartUpTest {
 protected:
  // Differs from start in that the program path, the installed flag and the drives can be chosen.
  // No keys are queued here, so it does not suit a start that waits for one.
  std::unique_ptr<Context> start_per_user(const fs::path& home, const fs::path& from,
                                          const std::string& program = "C:\\BIN\\tarsel", bool installed = true,
                                          std::map<char, fs::path> drives = {}) {
    auto ctx = testing::make_test_context(from);
    if (drives.empty()) drives = {{'C', c_.path()}};
    testing::map_drives(*ctx, drives, from);
    const std::string tarsel_home = home.string();
    // Answers for TARSEL_HOME only, which keeps the environment of the person running the tests
    // out of the result.
    ctx->env = [tarsel_home](const std::string& name) -> std::optional<std::string> {
      if (name == "TARSEL_HOME") return tarsel_home;
      return std::nullopt;
    };
    // Has to be set before start_up, which reads it when it decides whether the program's own
    // directory may be used.
    ctx->home.installed = installed;
    term_ = &testing::use_recording_terminal(*ctx, true);
    ctx->db.set_reporter(&reporter_);
    start_up(*ctx, {program});
    return ctx;
  }
  fs::path home() const { return c_.path() / "STATE"; }
  // The only per-user directory below `base`.
  fs::path per_user_dir(const fs::path& base) const {
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(base)) dirs.push_back(e.path());
    // None or several directories give an empty path, so a caller that asserts a non-empty result
    // also checks that there is exactly one.
    return dirs.size() == 1 ? dirs[0] : fs::path();
  }
};

TEST_F(PerUserStartUpTest, AnInstalledProgramKeepsItsFilesInTheCataloguesOwnPerUserDirectory) {
  // The program's directory exists and can be written, so it is the installed flag that keeps the
  // index files out of it.
  fs::create_directories(c_.path() / "BIN");
  auto ctx = start_per_user(home(), cat());
  const fs::path own = per_user_dir(home());
  ASSERT_FALSE(own.empty());
  EXPECT_NE(own.filename().string().find("_CAT-"), std::string::npos) << own;
  for (const char* f : kSevenFiles) {
    EXPECT_TRUE(fs::exists(own / f)) << f;
    EXPECT_FALSE(fs::exists(cat() / f)) << f;
    EXPECT_FALSE(fs::exists(c_.path() / "BIN" / f)) << f;
  }
  EXPECT_EQ(memory_text(*ctx, "EXEDRIVE"), "C:");
  EXPECT_EQ(memory_text(*ctx, "EXEDIR"), "\\STATE\\" + own.filename().string());
  // The per-user directory has become the current one, which is why plain names such as NAME.NTX
  // lead there during the rest of the run.
  EXPECT_EQ(ctx->drives.resolve_existing("."), own);
  EXPECT_EQ(memory_text(*ctx, "STARTDIR"), "\\CAT");
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  // The directory is open to its owner alone, with no rights for the group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Another catalogue directory gets a directory of its own.
  fs::create_directories(c_.path() / "DISC2");
  testing::write_small_catalogue(c_.path() / "DISC2", {{.name = "Other"}});
  start_per_user(home(), c_.path() / "DISC2");
  int dirs = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home())) ++dirs;
  EXPECT_EQ(dirs, 2);
}

TEST_F(PerUserStartUpTest, AProgramPathOnNoDriveUsesThePerUserDirectoryNeverARoot) {
  // The program's host path, as argument 0 holds it when no drive names it.
  testing::TempDir elsewhere;
  const std::string program = (elsewhere / "tarsel").string();
  // Read as a DOS path, "/t" and "\\" would name a directory of drive C: that
  // exists and can be written.
  fs::create_directories(c_.path() / program.substr(1, 1));
  // The program counts as not installed, so the path itself decides: its second character is not a
  // colon, it names no drive, and the per-user directory is taken.
  auto ctx = start_per_user(home(), cat(), program, /*installed=*/false);
  const fs::path own = per_user_dir(home());
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(fs::exists(own / "NAME.NTX"));
  EXPECT_FALSE(fs::exists(c_.path() / "NAME.NTX"));
  EXPECT_NE(memory_text(*ctx, "EXEDIR"), "\\");
}

TEST_F(PerUserStartUpTest, APerUserDirectoryOnNoDriveIsNamedThroughAFreeDriveLetter) {
  testing::TempDir outside;  // not below drive C:
  auto ctx = start_per_user(outside.path(), cat());
  const fs::path own = per_user_dir(outside.path());
  ASSERT_FALSE(own.empty());
  // No drive holds the directory, so the free letter Z: is mapped to the base above it. The
  // directory part is then one level deep, a backslash and the directory's own name.
  EXPECT_EQ(memory_text(*ctx, "EXEDRIVE"), "Z:");
  EXPECT_EQ(memory_text(*ctx, "EXEDIR"), "\\" + own.filename().string());
  EXPECT_TRUE(fs::exists(own / "NAME.NTX"));
}

TEST_F(PerUserStartUpTest, TheMergeBatchIsTakenFromBesideTheCatalogue) {
  // This first start leaves indexes of three entries in the per-user directory, so the next one
  // also has to notice that they no longer cover the merged table.
  start_per_user(home(), cat());
  testing::write_products(cat(), {{.name = "Merged one"}}, "MORERECS");
  auto ctx = start_per_user(home(), cat());
  // With files kept per user, the batch is looked for beside the catalogue. Both of its files have
  // to be deleted there as well.
  EXPECT_FALSE(fs::exists(cat() / "MORERECS.DBF"));
  EXPECT_FALSE(fs::exists(cat() / "MORERECS.DBT"));
  EXPECT_EQ(ctx->db.record_count(), 4u);
  EXPECT_TRUE(ctx->db.seek(Value::text("MERGED")));
}

// The catalogue in C:\WORK, the program on drive D: in \CAT.
TEST(StartUpOnTwoDrivesTest, TheProgramDriveAndDirectoryBecomeCurrent) {
  testing::TempDir c, d;
  fs::create_directories(c.path() / "WORK");
  fs::create_directories(d.path() / "CAT");
  testing::write_small_catalogue(c.path() / "WORK", {{.name = "Only"}});
  auto ctx = testing::make_test_context(c.path() / "WORK");
  testing::map_drives(*ctx, {{'C', c.path()}, {'D', d.path()}}, c.path() / "WORK");
  // No program file is created on D:. It is enough that D:\CAT exists, can be written and belongs
  // to a program that is not installed.
  start_up(*ctx, {"D:\\CAT\\tarsel"});
  const auto text = [&](const char* n) { return ctx->db.memory().find(n)->as_text(); };
  EXPECT_EQ(text("STARTDRIVE"), "C:");
  EXPECT_EQ(text("STARTDIR"), "\\WORK");
  EXPECT_EQ(text("EXEDRIVE"), "D:");
  EXPECT_EQ(text("EXEDIR"), "\\CAT");
  // Drives are counted from A: as 0, so D: is 3.
  EXPECT_EQ(ctx->drives.current_drive(), 3);
  EXPECT_EQ(ctx->drives.current_directory(), "CAT");
  EXPECT_TRUE(fs::exists(d.path() / "CAT" / "NAME.NTX"));  // the indexes live in the program directory
  EXPECT_FALSE(fs::exists(c.path() / "WORK" / "NAME.NTX"));
}

}  // namespace
}  // namespace tarsel::app
