// The installed program as a new user meets it: this build installed with
// `cmake --install` into a temporary prefix, the demo catalogue copied to a
// directory made read-only, and the installed tarsel run there in tmux as a
// user who cannot write the prefix (as root: the user nobody, through
// setpriv). The indexes go to the per-user directory, a name look-up, an
// archive view, a copy, a listing and a conversion work, the exit gives the
// terminal back, and no file of the catalogue directory or the prefix
// changes. Then a merge batch on the read-only catalogue, and the failure
// texts, each with its case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/tables/table.h"
#include "tests/support/built_programs.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/unprivileged.h"
#include "util/ascii.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMenuPrompt = "Enter selection:";
constexpr const char* kRecordKeys = "N,PgDn,CR-Next";
// Waits are generous: the whole suite runs these beside many other tests.
constexpr int kWaitMs = 15000;

fs::path build_dir() {
  const char* dir = std::getenv("TARSEL_BINARY_DIR");
  return dir ? fs::path(dir) : fs::path(TARSEL_BINARY_DIR);
}

// Every entry below `root`: its kind, mode, time of last change and bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string value = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) value += " " + testing::read_file(e.path());
    out[fs::relative(e.path(), root).string()] = value;
  }
  return out;
}

// Files 0444, directories 0555, everything below `dir` included.
void make_read_only(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir))
    fs::permissions(e.path(), e.is_directory() ? fs::perms(0555) : fs::perms(0444));
  fs::permissions(dir, fs::perms(0555));
}

// A directory the user running the program owns.
void give_to_user(const fs::path& dir) {
  fs::create_directories(dir);
  testing::hand_to_program_user(dir);
}

struct Product {
  std::string name;
  std::string catname;
};

// The letters typed for a name look-up: fewer than the field's ten, so that
// Enter ends the field (ten letters would end it and Enter step on).
constexpr std::size_t kTypedLetters = 9;

// A product whose archive is on the disc and whose name's first letters
// find it first by name.
std::optional<Product> product_found_by_name(const fs::path& cat, const fs::path& archives) {
  tables::Table table;
  if (!table.open(cat / "TARSEL.DBF", cat / "TARSEL.DBT").ok()) return std::nullopt;
  std::vector<Product> all;
  const int name = table.field_index("NAME"), catname = table.field_index("CATNAME");
  for (std::uint32_t r = 1; r <= table.record_count(); ++r)
    all.push_back({std::string(util::trim_right(table.field_value(table.record(r), name).as_text())),
                   std::string(util::trim_right(table.field_value(table.record(r), catname).as_text()))});
  for (const Product& p : all) {
    if (p.name.size() < 3 || !fs::exists(archives / (p.catname + ".ZIP"))) continue;
    const std::string prefix = util::upper_ascii(p.name).substr(0, kTypedLetters);
    const auto first = std::min_element(all.begin(), all.end(), [&](const Product& a, const Product& b) {
      const bool am = util::upper_ascii(a.name).starts_with(prefix), bm = util::upper_ascii(b.name).starts_with(prefix);
      if (am != bm) return am;
      return util::upper_ascii(a.name) < util::upper_ascii(b.name);  // the name index's order; ties keep record order
    });
    if (first->name == p.name && first->catname == p.catname) return p;
  }
  return std::nullopt;
}

class InstalledTarselTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (testing::running_as_root() && !testing::setpriv_available()) GTEST_SKIP() << "setpriv is missing";
    std::string pattern = "/tmp/tiXXXXXX";  // short: typed paths fit the 30-column prompts
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms(0755));
    const std::string install = "cmake --install " + testing::shell_quoted(build_dir().string()) + " --prefix " +
                                testing::shell_quoted(prefix().string()) + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    const std::string demo = testing::shell_quoted(testing::built_program("tools/demo/tarsel-demo").string()) +
                             " --out " + testing::shell_quoted((root_ / "disc").string()) +
                             " --products 20 >/dev/null";
    ASSERT_EQ(std::system(demo.c_str()), 0) << demo;
    give_to_user(home());
    give_to_user(root_ / "out");
  }
  void TearDown() override {
    pane_.reset();
    std::error_code ec;
    if (!root_.empty()) {
      for (const auto& e : fs::recursive_directory_iterator(root_, ec))
        if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(root_, ec);
    }
  }

  // Where the build is installed.
  virtual fs::path prefix() const { return root_ / "prefix"; }
  fs::path cat() const { return root_ / "disc" / "CAT"; }
  fs::path archives() const { return root_ / "disc" / "ARCHIVES"; }
  fs::path home() const { return root_ / "home"; }
  fs::path state() const { return home() / ".local" / "state" / "tarsel"; }
  // The one per-user directory below the state directory.
  fs::path per_user_dir() const {
    std::vector<fs::path> dirs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(state(), ec)) dirs.push_back(e.path());
    return dirs.size() == 1 ? dirs[0] : fs::path();
  }

  // Starts the installed tarsel in `dir` as the unprivileged user, with a
  // home of its own and drive A: on the archives (unless drive_a_ is
  // false); `extra` adds variables, `arguments` the command-line words.
  void start(const fs::path& dir, const std::string& extra = "", const std::string& arguments = "") {
    std::string command = testing::as_program_user() + "env -u TARSEL_HOME -u XDG_STATE_HOME -u TARSEL_BINARY_DIR HOME=" +
               testing::shell_quoted(home().string()) +
               (drive_a_ ? " TARSEL_DRIVE_A=" + testing::shell_quoted(archives().string()) : std::string()) +
               " " + extra + " " +
               testing::shell_quoted((prefix() / "bin" / "tarsel").string()) + " " + arguments +
               "; echo TARSEL-EXIT=$?";
    pane_ = std::make_unique<testing::TmuxPane>(dir, command, 200, 25);
  }
  // From the main menu, a name look-up that opens the product's record.
  void open_record(const Product& product) {
    ASSERT_TRUE(pane_->shows(kMenuPrompt, kWaitMs)) << pane_->pane();
    pane_->literal("1");
    ASSERT_TRUE(pane_->shows("Enter first few letters of the program's name:", kWaitMs)) << pane_->pane();
    pane_->literal(util::lower_ascii(product.name.substr(0, kTypedLetters)));
    pane_->keys("Enter");
    ASSERT_TRUE(pane_->shows("Name " + product.name, kWaitMs)) << product.name << "\n" << pane_->pane();
    ASSERT_TRUE(pane_->shows(kRecordKeys, kWaitMs)) << pane_->pane();
  }
  // From the record screen, C copies the product's archive from drive A: to
  // the host directory out/; the copy holds the archive's bytes.
  void copy_archive_to_out(const Product& product) {
    pane_->keys("C");
    ASSERT_TRUE(pane_->shows("Where is " + product.catname + ".ZIP located? A:", kWaitMs)) << pane_->pane();
    pane_->keys("Enter");
    ASSERT_TRUE(pane_->shows("be copied? A:", kWaitMs)) << pane_->pane();
    pane_->literal((root_ / "out").string());
    pane_->keys("Enter");
    ASSERT_TRUE(pane_->shows(kRecordKeys, kWaitMs)) << pane_->pane();
    EXPECT_EQ(testing::read_file(root_ / "out" / (product.catname + ".ZIP")),
              testing::read_file(archives() / (product.catname + ".ZIP")));
  }
  void quit_from_menu() {
    ASSERT_TRUE(pane_->shows(kMenuPrompt, kWaitMs)) << pane_->pane();
    pane_->literal("r");
    ASSERT_TRUE(pane_->ended(kWaitMs)) << pane_->pane();
    EXPECT_NE(pane_->pane().find("TARSEL-EXIT=0"), std::string::npos) << pane_->pane();
    EXPECT_EQ(pane_->format("#{alternate_on}"), "0") << "the terminal is given back";
  }

  fs::path root_;
  bool drive_a_ = true;  // drive A: on the archives
  std::unique_ptr<testing::TmuxPane> pane_;
};

TEST_F(InstalledTarselTest, OnAReadOnlyCatalogueLooksUpViewsAndCopiesWithEverythingInThePerUserDirectory) {
  const std::optional<Product> product = product_found_by_name(cat(), archives());
  ASSERT_TRUE(product) << "the demo disc has a product to look up";
  make_read_only(root_ / "disc");
  const auto disc_before = snapshot(root_ / "disc");
  const auto prefix_before = snapshot(prefix());

  start(cat());
  ASSERT_TRUE(pane_->shows(kMenuPrompt, kWaitMs)) << pane_->pane();
  const fs::path own = per_user_dir();
  ASSERT_FALSE(own.empty()) << "one per-user directory";
  EXPECT_NE(own.filename().string().find("disc_CAT-"), std::string::npos) << own;
  for (const char* f : {"NAME.NTX", "VENDOR.NTX", "TYPE.NTX", "LIBNAME.NTX", "RELDATE.NTX", "ADDDATE.NTX",
                        "DBTYPES.NTX"})
    EXPECT_TRUE(fs::exists(own / f)) << f;
  EXPECT_EQ(fs::status(own).permissions(), fs::perms(0700));

  // A name look-up.
  open_record(*product);

  // The archive view lists the archive and shows its first file.
  pane_->keys("V");
  ASSERT_TRUE(pane_->shows("Where is " + product->catname + ".ZIP located? A:", kWaitMs)) << pane_->pane();
  pane_->keys("Enter");
  ASSERT_TRUE(pane_->shows("Highlight file with cursor control", kWaitMs)) << pane_->pane();
  pane_->keys("Enter");
  ASSERT_TRUE(pane_->shows("Press <Esc> to quit reading, <PgUp><PgDn> to move.", kWaitMs)) << pane_->pane();
  pane_->keys("Escape");
  ASSERT_TRUE(pane_->shows("Highlight file with cursor control", kWaitMs)) << pane_->pane();
  pane_->keys("Escape");
  ASSERT_TRUE(pane_->shows(kRecordKeys, kWaitMs)) << pane_->pane();
  EXPECT_TRUE(fs::is_directory(own / "$.TMP"));
  EXPECT_TRUE(fs::exists(own / "DEFAULT.MEM"));

  // The copy lands at the typed place.
  copy_archive_to_out(*product);
  pane_->keys("Escape");

  // A listing and a conversion go to the per-user directory too.
  ASSERT_TRUE(pane_->shows(kMenuPrompt, kWaitMs)) << pane_->pane();
  pane_->keys("0");
  ASSERT_TRUE(pane_->shows("Reports and Conversion Menu", kWaitMs)) << pane_->pane();
  pane_->keys("1");
  pane_->keys("4");
  ASSERT_TRUE(pane_->shows("Include only products in Library (L), or all products (A)?", kWaitMs))
      << pane_->pane();
  pane_->keys("A");
  ASSERT_TRUE(pane_->lacks("Include only products", kWaitMs)) << pane_->pane();
  ASSERT_TRUE(pane_->shows("Reports and Conversion Menu", kWaitMs)) << pane_->pane();
  pane_->keys("R");

  quit_from_menu();
  for (const char* f : {"TYPELIST.TXT", "DATABASE.DEL"}) EXPECT_TRUE(fs::exists(own / f)) << f;
  EXPECT_EQ(snapshot(root_ / "disc"), disc_before) << "nothing of the disc changed";
  EXPECT_EQ(snapshot(prefix()), prefix_before) << "nothing of the prefix changed";
}

// The README comes with the catalogue: choice 6 reads it and choice 5
// prints it from the catalogue's directory, not the per-user one.
TEST_F(InstalledTarselTest, TheReportsMenuReadsAndPrintsTheCataloguesReadme) {
  make_read_only(root_ / "disc");
  const fs::path printed = root_ / "out" / "printed";
  start(cat(), "TARSEL_PRN_FILE=" + testing::shell_quoted(printed.string()));
  ASSERT_TRUE(pane_->shows(kMenuPrompt, kWaitMs)) << pane_->pane();
  pane_->keys("0");
  ASSERT_TRUE(pane_->shows("Reports and Conversion Menu", kWaitMs)) << pane_->pane();
  pane_->keys("6");
  ASSERT_TRUE(pane_->shows("Press <Esc> key to exit.", kWaitMs)) << pane_->pane();
  EXPECT_TRUE(pane_->shows("TARSEL DEMO DISC", kWaitMs)) << pane_->pane();
  pane_->keys("Escape");
  ASSERT_TRUE(pane_->shows("Reports and Conversion Menu", kWaitMs)) << pane_->pane();
  pane_->keys("5");
  ASSERT_TRUE(pane_->shows("Reports and Conversion Menu", kWaitMs)) << pane_->pane();
  pane_->keys("R");
  quit_from_menu();
  EXPECT_EQ(testing::read_file(printed), testing::read_file(cat() / "README"));
}

// Options as a Linux user types them: -h is --help, an unknown option is
// one line on standard error and exit status 2, all without the screen.
TEST_F(InstalledTarselTest, HelpAndUnknownOptionsAnswerWithoutTakingTheScreen) {
  struct Case {
    const char* arguments;
    const char* shown;
    int exit_code;
  } const kCases[] = {
      {"-h", "Usage: tarsel [/M]", 0},
      {"--help", "XDG_STATE_HOME", 0},
      {"--bogus", "tarsel: unknown option --bogus; usage: tarsel [/M] (tarsel --help for more)", 2},
      {"-x", "tarsel: unknown option -x; usage:", 2},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.arguments);
    start(cat(), "", k.arguments);
    ASSERT_TRUE(pane_->ended(kWaitMs)) << pane_->pane();
    EXPECT_NE(pane_->pane().find(k.shown), std::string::npos) << pane_->pane();
    EXPECT_NE(pane_->pane().find("TARSEL-EXIT=" + std::to_string(k.exit_code)), std::string::npos)
        << pane_->pane();
    EXPECT_EQ(pane_->pane().find(kMenuPrompt), std::string::npos) << pane_->pane();
  }
}

// The reports menu names the directory its files go to; the type listing
// is in place, whole, as soon as choice 1 is back at the menu; the end of
// the program lists what was written.
TEST_F(InstalledTarselTest, TheTypeListingIsInPlaceAtOnceAndTheUserIsToldWhere) {
  make_read_only(root_ / "disc");
  start(cat());
  ASSERT_TRUE(pane_->shows(kMenuPrompt, kWaitMs)) << pane_->pane();
  const fs::path own = per_user_dir();
  ASSERT_FALSE(own.empty());
  pane_->keys("0");
  ASSERT_TRUE(pane_->shows("Reports and Conversion Menu", kWaitMs)) << pane_->pane();
  EXPECT_NE(pane_->row(18).find("Files are written to "), std::string::npos) << pane_->pane();
  EXPECT_NE(pane_->row(18).find(own.filename().string()), std::string::npos) << pane_->pane();
  pane_->keys("1");
  for (int waited = 0; waited < kWaitMs && !fs::exists(own / "TYPELIST.TXT"); waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(pane_->shows("Enter selection:", kWaitMs)) << pane_->pane();
  const std::string listing = testing::read_file(own / "TYPELIST.TXT");
  ASSERT_FALSE(listing.empty()) << "in place while the program runs";
  EXPECT_EQ(listing.back(), '\x1a');
  EXPECT_NE(listing.find("Tarsel Utility Directory"), std::string::npos);
  pane_->keys("R");
  quit_from_menu();
  EXPECT_EQ(testing::read_file(own / "TYPELIST.TXT"), listing);
  EXPECT_NE(pane_->pane().find("tarsel: wrote " + (own / "TYPELIST.TXT").string()), std::string::npos)
      << pane_->pane();
}

// The first proposal A: names no drive for an installed user: the view says
// so under its not-found line.
TEST_F(InstalledTarselTest, AViewOnAnUnmappedDriveSaysHowToMapIt) {
  const std::optional<Product> product = product_found_by_name(cat(), archives());
  ASSERT_TRUE(product);
  drive_a_ = false;
  start(cat());
  open_record(*product);
  pane_->keys("V");
  ASSERT_TRUE(pane_->shows("Where is " + product->catname + ".ZIP located? A:", kWaitMs)) << pane_->pane();
  pane_->keys("Enter");
  ASSERT_TRUE(pane_->shows("Sorry, A:\\" + product->catname + ".ZIP could not be found. Press any key.", kWaitMs))
      << pane_->pane();
  EXPECT_NE(pane_->row(7).find("Drive A: is not mapped: type the archives' directory, or set TARSEL_DRIVE_A"),
            std::string::npos)
      << pane_->pane();
  pane_->literal(" ");
  ASSERT_TRUE(pane_->shows(kRecordKeys, kWaitMs)) << pane_->pane();
  pane_->keys("Escape");
  quit_from_menu();
}

// Locations typed as a Linux user types them: "~/" is the home directory;
// a target directory that does not exist gets the command processor's
// message on a row of its own and a key wait that says so.
TEST_F(InstalledTarselTest, ACopyTakesTildeAsTheHomeAndNamesAMissingTargetOnARowOfItsOwn) {
  const std::optional<Product> product = product_found_by_name(cat(), archives());
  ASSERT_TRUE(product);
  give_to_user(home() / "Downloads");
  start(cat());
  open_record(*product);
  const auto copy_to = [&](const std::string& target) {
    pane_->keys("C");
    ASSERT_TRUE(pane_->shows("Where is " + product->catname + ".ZIP located?", kWaitMs)) << pane_->pane();
    pane_->keys("Enter");
    ASSERT_TRUE(pane_->shows("be copied?", kWaitMs)) << pane_->pane();
    pane_->keys("C-y");
    pane_->literal(target);
    pane_->keys("Enter");
  };
  copy_to("~/Downloads");
  ASSERT_TRUE(pane_->shows(kRecordKeys, kWaitMs)) << pane_->pane();
  EXPECT_EQ(testing::read_file(home() / "Downloads" / (product->catname + ".ZIP")),
            testing::read_file(archives() / (product->catname + ".ZIP")));

  copy_to("~/no-such-directory");
  ASSERT_TRUE(pane_->shows("Press any key.", kWaitMs)) << pane_->pane();
  EXPECT_EQ(pane_->row(7).rfind("Invalid path", 0), 0u) << pane_->pane();
  pane_->literal(" ");
  ASSERT_TRUE(pane_->shows(kRecordKeys, kWaitMs)) << pane_->pane();
  pane_->keys("Escape");
  quit_from_menu();
  EXPECT_FALSE(fs::exists(home() / "no-such-directory"));
}

// A command the runner refuses (here: no command processor at COMSPEC)
// says so on the screen and, at the end, on standard error.
TEST_F(InstalledTarselTest, ARefusedCommandIsNamedOnTheScreenAndOnStandardError) {
  const std::optional<Product> product = product_found_by_name(cat(), archives());
  ASSERT_TRUE(product);
  start(cat(), "COMSPEC=" + testing::shell_quoted((root_ / "no-such-processor").string()));
  open_record(*product);
  pane_->keys("V");
  ASSERT_TRUE(pane_->shows("Where is " + product->catname + ".ZIP located? A:", kWaitMs)) << pane_->pane();
  pane_->keys("Enter");
  ASSERT_TRUE(pane_->shows("Not run: the command processor was not found (COMSPEC). Press any key.", kWaitMs))
      << pane_->pane();
  pane_->literal(" ");
  ASSERT_TRUE(pane_->shows(kRecordKeys, kWaitMs)) << pane_->pane();
  pane_->keys("Escape");
  quit_from_menu();
  EXPECT_NE(pane_->pane().find("tarsel: a command was not run, the command processor was not found (COMSPEC) "
                               "(result code 6): "),
            std::string::npos)
      << pane_->pane();
}

// Installed below a prefix whose path is longer than the 79 characters the
// runner takes for the command processor: views and copies still work.
class LongPrefixInstalledTarselTest : public InstalledTarselTest {
 protected:
  fs::path prefix() const override {
    return root_ / "home-of-a-user-with-a-long-name" / "src" / "tarsel-build" / "release-prefix-of-this-user";
  }
};

TEST_F(LongPrefixInstalledTarselTest, AViewListsTheArchivesFilesAndACopyCopies) {
  ASSERT_GT((prefix() / "libexec" / "tarsel" / "tarsel-command").string().size() + 2, 79u);
  const std::optional<Product> product = product_found_by_name(cat(), archives());
  ASSERT_TRUE(product);
  const std::string first_entry = testing::command_output(
      "unzip -Z1 " + testing::shell_quoted((archives() / (product->catname + ".ZIP")).string()) +
      " | head -1 | tr -d '\\n'");
  ASSERT_GT(first_entry.size(), 1u);
  start(cat());
  open_record(*product);
  pane_->keys("V");
  ASSERT_TRUE(pane_->shows("Where is " + product->catname + ".ZIP located? A:", kWaitMs)) << pane_->pane();
  pane_->keys("Enter");
  ASSERT_TRUE(pane_->shows("Highlight file with cursor control", kWaitMs)) << pane_->pane();
  EXPECT_TRUE(pane_->shows(first_entry.substr(0, 12), kWaitMs)) << first_entry << "\n" << pane_->pane();
  pane_->keys("Escape");
  ASSERT_TRUE(pane_->shows(kRecordKeys, kWaitMs)) << pane_->pane();
  copy_archive_to_out(*product);
  pane_->keys("Escape");
  quit_from_menu();
}

TEST_F(InstalledTarselTest, AMergeBatchOnAReadOnlyCatalogueIsNotMergedAndStays) {
  testing::write_products(cat(), {{.name = "Merged later", .catname = "LATER"}}, "MORERECS");
  make_read_only(root_ / "disc");
  const auto disc_before = snapshot(root_ / "disc");
  start(cat());
  ASSERT_TRUE(pane_->shows("The catalogue is read-only: MORERECS.DBF is not merged. Press a key.", kWaitMs))
      << pane_->pane();
  pane_->literal(" ");
  ASSERT_TRUE(pane_->shows(kMenuPrompt, kWaitMs)) << pane_->pane();
  quit_from_menu();
  EXPECT_EQ(snapshot(root_ / "disc"), disc_before);
}

// Each failure line as the screen shows it, then the line left on standard
// error once the terminal is given back.
TEST_F(InstalledTarselTest, EachFailureIsNamedForWhatItIs) {
  struct Case {
    const char* what;
    bool from_catalogue;     // else started in an empty directory
    bool unwritable_state;   // the per-user directory may not be written
    const char* fail_writes;  // TARSEL_FAIL_WRITES
    const char* row0;         // the failure line, row 0, while it asks
    const char* answer;       // to the question (nothing when none is asked)
    const char* stderr_text;  // after "tarsel: "; PERUSER stands for the per-user directory
  } const kCases[] = {
      // No catalogue at all: the line at once, before the screen is taken.
      {"started outside the catalogue", false, false, "", "", "",
       "TARSEL.DBF not found in EMPTY: start Tarsel in the directory that holds TARSEL.DBF"},
      {"an index that cannot be created", true, true, "", "open error TYPE.NTX (5)", "n",
       "cannot create PERUSER/TYPE.NTX: Permission denied"},
      {"a full disk", true, false, "ENOSPC,TYPE.NTX", "disk full", "n",
       "cannot write PERUSER/TYPE.NTX: No space left on device"},
      {"an I/O error", true, false, "EIO,TYPE.NTX", "write error TYPE.NTX (29)", "",
       "cannot write PERUSER/TYPE.NTX: Input/output error"},
  };
  make_read_only(root_ / "disc");
  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    std::error_code ec;
    fs::remove_all(home() / ".local", ec);
    std::string per_user;
    if (k.unwritable_state) {
      // The per-user directory the start would make, there already but closed.
      start(cat());
      ASSERT_TRUE(pane_->shows(kMenuPrompt, kWaitMs)) << pane_->pane();
      quit_from_menu();
      // It keeps the file that names its catalogue, as every start leaves it.
      for (const auto& e : fs::directory_iterator(per_user_dir()))
        if (e.path().filename() != "catalogue-directory") fs::remove_all(e.path());
      fs::permissions(per_user_dir(), fs::perms(0500));
    }
    start(k.from_catalogue ? cat() : empty,
          *k.fail_writes ? std::string("TARSEL_FAIL_WRITES=") + k.fail_writes : std::string());
    // A failure that asks waits on row 0; one that ends the program at once
    // leaves its reason on standard error only.
    if (*k.answer) {
      ASSERT_TRUE(pane_->shows(k.row0, kWaitMs)) << pane_->pane();
      EXPECT_NE(pane_->row(0).find(k.row0), std::string::npos) << pane_->pane();
      pane_->literal(k.answer);
    }
    ASSERT_TRUE(pane_->ended(kWaitMs)) << pane_->pane();
    if (k.from_catalogue) per_user = per_user_dir().string();
    std::string expected = std::string("tarsel: ") + k.stderr_text;
    if (const auto at = expected.find("PERUSER"); at != std::string::npos) expected.replace(at, 7, per_user);
    if (const auto at = expected.find("EMPTY"); at != std::string::npos) expected.replace(at, 5, empty.string());
    EXPECT_NE(pane_->pane().find(expected), std::string::npos) << expected << "\n" << pane_->pane();
    EXPECT_NE(pane_->pane().find("TARSEL-EXIT=1"), std::string::npos) << pane_->pane();
    if (k.unwritable_state) fs::permissions(per_user_dir(), fs::perms(0700));
  }
}

}  // namespace
}  // namespace tarsel
