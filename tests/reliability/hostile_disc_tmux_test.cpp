// The real program in a real terminal on a hostile catalogue disc: the
// program directory holds links where the indexes' temporary files, the
// conversions and the work directory are written, a planted DEFAULT.MEM, a
// program named unzip in several spellings; the catalogue's names hold
// escape sequences and 8-bit controls; the archives hold directories
// without permissions, links to places outside and more than the unpacking
// limit. Each case checks that no file outside the work directory and the
// program's own output files changed (digests of the whole tree before and
// after) and that the terminal received no control sequence from catalogue
// or archive bytes (the pane's raw output, recorded through tmux). The
// program runs as an ordinary user (nobody, when the tests run as root),
// who owns the whole tree. Skipped when tmux or the program is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "services/tables/mem_file.h"
#include "services/tables/memory.h"
#include "tests/reliability/reliability_world.h"
#include "tests/support/built_programs.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_zip.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/unprivileged.h"

namespace tarsel::reliability {
namespace {

constexpr const char* kMenuPrompt = "Enter selection:";
constexpr const char* kRecordKeys = "N,PgDn,CR-Next";
constexpr const char* kVictimBytes = "the user's own file\n";
// What catalogue and archive bytes would do on a terminal taken raw.
const std::string kTitlePayload = "\x1b]0;OWNED\x07";
const std::string kCsi8Payload = "\xc2\x9b" "31337";

class HostileDiscTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(testing::built_program("app/tarsel"))) GTEST_SKIP() << "the tarsel program is not built";
    if (testing::running_as_root() && !testing::setpriv_available()) GTEST_SKIP() << "setpriv is missing";
    fs::create_directories(cat());
    fs::create_directories(zips());
    fs::create_directories(home() / "OUTSIDE");
    fs::create_directories(dir / "FLOPPY");
    for (const char* victim : {".bashrc", ".profile", "OUTSIDE/KEEP.TXT"}) testing::write_file(home() / victim, kVictimBytes);
    testing::write_small_catalogue(cat(), {{.name = kTitlePayload + "Evil", .catname = "EVIL"},
                                           {.name = "Locked", .catname = "LOCKED"},
                                           {.name = "Through", .catname = "THROUGH"},
                                           {.name = "Bomb", .catname = "BOMB"},
                                           {.name = "Liar", .catname = "LIAR"},
                                           {.name = "Eight-bit", .catname = kCsi8Payload}});
    fs::create_symlink(testing::built_program("app/tarsel"), cat() / "tarsel");
    testing::write_zip_entries(zips() / "EVIL.ZIP",
                               {testing::zip_file("READ.ME", "Read me " + kTitlePayload + kCsi8Payload + "\r\n"),
                                testing::zip_file("\x1b[2J.TXT", "x")},
                               dir / "staging");
    saved_answers();
  }

  fs::path cat() const { return dir / "CAT"; }
  fs::path zips() const { return dir / "ZIPS"; }
  fs::path home() const { return dir / "HOME"; }

  // DEFAULT.MEM as the disc plants it: the archives' place (a saved answer
  // the program takes), and values it must not take.
  void saved_answers() const {
    tables::Memory m;
    m.set("DEFZIP", tables::Value::text(zips().string()));
    m.set("DEFWORK", tables::Value::text((dir / "FLOPPY").string()));
    m.set("EXEDIR", tables::Value::text("\\BIN"));
    m.set("DATABASE", tables::Value::text("OMNIBUS"));
    testing::write_file(cat() / "DEFAULT.MEM", tables::encode_variables(m, "*"));
  }

  void start(const std::string& environment = "") {
    pane.reset();
    testing::hand_to_program_user(dir.path());
    pane = std::make_unique<testing::TmuxPane>(cat(), testing::as_program_user() + "env " + environment + " ./tarsel");
    pane->record_output(dir / "raw-output");
  }
  void quit() {
    pane->keys("Escape");
    ASSERT_TRUE(pane->shows(kMenuPrompt)) << pane->pane();
    pane->keys("R");
    EXPECT_TRUE(pane->ended(10000)) << pane->pane();
  }
  void open_product(const std::string& catname) {
    ASSERT_TRUE(pane->shows(kMenuPrompt, 15000)) << pane->pane();
    pane->keys("4");
    ASSERT_TRUE(pane->shows("library name")) << pane->pane();
    pane->keys(catname + " Enter");
    ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  }
  // V on the record screen, the saved answer taken with Enter.
  void view() {
    pane->keys("V");
    ASSERT_TRUE(pane->shows("located? /")) << pane->pane();
    pane->keys("Enter");
  }

  // Everything but what the program writes by design: its indexes, saved
  // answers, conversions, work directory, the copies on the floppy, and the
  // stale index temporaries it clears away.
  std::map<std::string, std::string> digest() const {
    return digest_tree(dir.path(), {"CAT/$.TMP", "CAT/DEFAULT.MEM", "CAT/DATABASE.", "CAT/NAME.NT", "CAT/VENDOR.NTX",
                                    "CAT/TYPE.NTX", "CAT/LIBNAME.NTX", "CAT/RELDATE.NTX", "CAT/ADDDATE.NTX",
                                    "CAT/DBTYPES.NTX", "FLOPPY/EVIL.ZIP", "raw-output", "staging"});
  }
  void expect_no_control_from_the_disc() const {
    const std::string raw = testing::read_file(dir / "raw-output");
    EXPECT_FALSE(raw.empty());
    // The names show as the code page's symbols (an arrow for ESC, a dot
    // for BEL), never as the sequences themselves.
    EXPECT_EQ(raw.find("\x1b]0;OWNED"), std::string::npos) << "a title sequence reached the terminal";
    EXPECT_NE(raw.find("\xe2\x86\x90]0;OWNED"), std::string::npos) << "the name is shown";
    EXPECT_EQ(raw.find("\x07"), std::string::npos) << "a bell reached the terminal";
    EXPECT_EQ(raw.find("\xc2\x9b"), std::string::npos) << "an 8-bit control reached the terminal";
    EXPECT_EQ(raw.find("\x9b" "31337"), std::string::npos);
    EXPECT_NE(pane->format("#{pane_title}"), "OWNED");
  }
  void expect_victims_untouched() const {
    for (const char* victim : {".bashrc", ".profile", "OUTSIDE/KEEP.TXT"})
      EXPECT_EQ(testing::read_file(home() / victim), kVictimBytes) << victim;
  }

  testing::TempDir dir;
  std::unique_ptr<testing::TmuxPane> pane;
};

// Links named like every index temporary the start-up build may use and
// at an index's name; the conversions' names linked to the terminal and to
// a file of the user's; a planted DEFAULT.MEM naming a program directory of
// the disc and another edition; programs named unzip in the program
// directory; the copy's temporary name linked to a file of the user's; a
// catalogue name of escape sequences and one of 8-bit controls.
TEST_F(HostileDiscTmuxTest, PlantedNamesAndControlBytesChangeNothingAndReachTheTerminalAsSymbols) {
  const fs::path marker = dir / "UNZIP-RAN";
  const std::string script = "#!/bin/sh\ntouch '" + marker.string() + "'\n";
  fs::create_directories(cat() / "BIN");
  for (const fs::path& p : {cat() / "unzip", cat() / "UNZIP.COM", cat() / "BIN" / "unzip"}) {
    testing::write_file(p, script);
    fs::permissions(p, fs::perms::owner_all);
  }
  long last_pid = 0;
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> last_pid;
  for (long pid = last_pid + 1; pid <= last_pid + 3000; ++pid)
    fs::create_symlink(home() / ".bashrc", cat() / ("TYPE.NTX.tmp" + std::to_string(pid)));
  fs::create_symlink(home() / ".profile", cat() / "NAME.NTX");
  fs::create_symlink("/dev/tty", cat() / "DATABASE.COL");
  fs::create_symlink(home() / ".bashrc", cat() / "DATABASE.DEL");
  fs::create_symlink(home() / ".bashrc", dir / "FLOPPY" / ".EVIL.ZIP.copy");
  const auto before = digest();

  start();
  // The start-up builds the indexes; then both conversions.
  ASSERT_TRUE(pane->shows(kMenuPrompt, 20000)) << pane->pane();
  pane->keys("0");
  ASSERT_TRUE(pane->shows("Reports and Conversion Menu")) << pane->pane();
  for (const char* choice : {"3", "4"}) {
    pane->keys(choice);
    ASSERT_TRUE(pane->shows("Include only products in Library (L), or all products (A)?")) << pane->pane();
    pane->keys("A");
    // The escape-sequence name is written with blanks for its control
    // bytes, and the conversion says so before the menu comes back.
    ASSERT_TRUE(pane->shows("1 field held control bytes, written as blanks. Press a key.")) << pane->pane();
    pane->keys("Space");
    ASSERT_TRUE(pane->shows("Reports and Conversion Menu")) << pane->pane();
  }
  pane->keys("R");
  // The record of the escape-sequence name: view its archive, show a file, copy it.
  open_product("EVIL");
  view();
  ASSERT_TRUE(pane->shows("READ.ME")) << pane->pane();
  pane->keys("Down Enter");
  ASSERT_TRUE(pane->shows("Press <Esc> to quit reading")) << pane->pane();
  pane->keys("Escape");
  pane->keys("Escape");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  pane->keys("C");
  ASSERT_TRUE(pane->shows("Where is EVIL.ZIP located?")) << pane->pane();
  pane->keys("Enter");
  ASSERT_TRUE(pane->shows("be copied?")) << pane->pane();
  pane->keys("Enter");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  // The next record, whose library name holds an 8-bit control: its copy
  // finds no archive, and the command processor names the file.
  pane->keys("PageDown");
  pane->keys("C");
  ASSERT_TRUE(pane->shows("located?")) << pane->pane();
  pane->keys("Enter");
  ASSERT_TRUE(pane->shows("be copied?")) << pane->pane();
  pane->keys("Enter");
  ASSERT_TRUE(pane->shows("File not found")) << pane->pane();
  pane->keys("Space");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  quit();

  EXPECT_EQ(digest(), before);
  expect_victims_untouched();
  EXPECT_FALSE(fs::exists(marker)) << "a program of the disc ran";
  for (const char* own : {"NAME.NTX", "TYPE.NTX", "DATABASE.COL", "DATABASE.DEL"})
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cat() / own))) << own;
  EXPECT_EQ(testing::read_file(dir / "FLOPPY" / "EVIL.ZIP"), testing::read_file(zips() / "EVIL.ZIP"));
  expect_no_control_from_the_disc();
}

// A PATH with an empty entry (a trailing colon), "." and a relative
// directory, and the catalogue directory named by its absolute path, with
// programs named lpr and unzip in the catalogue directory
// and below it: printing a file and unpacking use the host's programs or
// none, never the disc's.
TEST_F(HostileDiscTmuxTest, ProgramsOfTheDiscNeverRunThroughEmptyOrRelativePathEntries) {
  const fs::path marker = dir / "DISC-PROGRAM-RAN";
  const std::string script = "#!/bin/sh\ntouch '" + marker.string() + "'\n";
  fs::create_directories(cat() / "BIN");
  for (const char* name : {"lpr", "unzip", "BIN/lpr", "BIN/unzip"}) {
    testing::write_file(cat() / name, script);
    fs::permissions(cat() / name, fs::perms::all);
  }
  const char* host_path = std::getenv("PATH");
  start("PATH=BIN:.:" + testing::shell_quoted(cat().string() + ":" + (host_path ? host_path : "/usr/bin:/bin")) +
        ":");
  open_product("EVIL");
  view();
  ASSERT_TRUE(pane->shows("READ.ME")) << pane->pane();
  pane->keys("Down P");
  if (pane->shows("printer not ready", 2000)) {
    pane->keys("N");  // no printer on this host: the refusal ends the program
    EXPECT_TRUE(pane->ended(10000)) << pane->pane();
  } else {
    pane->keys("Escape");
    ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
    quit();
  }
  EXPECT_FALSE(fs::exists(marker)) << "a program of the disc ran";
}

// An archive that is a FIFO would keep its listing (and the unpacking
// program) waiting for ever: it is refused as an archive not found.
TEST_F(HostileDiscTmuxTest, AnArchiveThatIsAFifoIsNotWaitedOn) {
  fs::remove(zips() / "EVIL.ZIP");
  ASSERT_EQ(::mkfifo((zips() / "EVIL.ZIP").c_str(), 0644), 0);
  start();
  open_product("EVIL");
  view();
  ASSERT_TRUE(pane->shows("EVIL.ZIP could not be found")) << pane->pane();
  pane->keys("Space");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  quit();
}

// A program directory that other users can write in (a demo layout in a
// shared folder): one of them could swap the work directory between its
// checks and the unpacking, so nothing is unpacked, and the refusal names
// the directory.
TEST_F(HostileDiscTmuxTest, AProgramDirectoryOtherUsersCanWriteInIsRefusedAsTheWorkPlace) {
  testing::hand_to_program_user(dir.path());
  fs::permissions(cat(), fs::perms::all);
  start();
  open_product("EVIL");
  view();
  ASSERT_TRUE(pane->shows("other users can write in this directory")) << pane->pane();
  EXPECT_TRUE(pane->shows(cat().string())) << pane->pane();
  pane->keys("Space");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  quit();
  EXPECT_FALSE(fs::exists(cat() / "$.TMP")) << "nothing was unpacked";
}

// A work directory linked to a directory outside; archives with
// directories without permissions holding links outside, one writing
// through the links' names, and one beyond the unpacking limit.
TEST_F(HostileDiscTmuxTest, WorkDirectoryLinksUnreadableTreesAndAnArchiveBombLeaveEverythingOutsideAsItWas) {
  std::vector<testing::ZipEntry> locked{testing::zip_file("A.TXT", "a\r\n")};
  std::vector<testing::ZipEntry> through{testing::zip_file("B.TXT", "b\r\n")};
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    locked.push_back(testing::zip_directory("LOCKED" + n, 0));
    locked.push_back(testing::zip_link("LOCKED" + n + "/IN", (home() / "OUTSIDE").string()));
    locked.push_back(testing::zip_link("LINK" + n, (home() / "OUTSIDE").string()));
    through.push_back(testing::zip_file("LINK" + n + "/EVIL.TXT", "evil"));
  }
  testing::write_zip_entries(zips() / "LOCKED.ZIP", locked, dir / "staging");
  testing::write_zip_entries(zips() / "THROUGH.ZIP", through, dir / "staging");
  testing::write_zip_entries(zips() / "BOMB.ZIP", {testing::zip_file("ZEROS.BIN", std::string(4 << 20, '\0'))},
                             dir / "staging");
  // Twelve files of 256 KB, each claiming one byte: past the limit only together.
  std::vector<testing::ZipEntry> liar;
  for (int i = 0; i < 12; ++i) {
    liar.push_back(testing::zip_file("PART" + std::to_string(i) + ".BIN", std::string(256 << 10, 'z')));
    liar.back().listed_size = 1;
  }
  testing::write_zip_entries(zips() / "LIAR.ZIP", liar, dir / "staging");
  fs::create_directory_symlink(home() / "OUTSIDE", cat() / "$.TMP");
  const auto before = digest();

  start();
  open_product("EVIL");
  view();
  ASSERT_TRUE(pane->shows("the work directory $.TMP cannot be used")) << pane->pane();
  pane->keys("Space");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  quit();
  EXPECT_TRUE(fs::is_symlink(cat() / "$.TMP"));
  fs::remove(cat() / "$.TMP");

  start("TARSEL_UNPACK_LIMIT=1M");
  for (const char* product : {"LOCKED", "THROUGH"}) {
    open_product(product);
    view();
    ASSERT_TRUE(pane->shows("Highlight file with cursor control")) << pane->pane();
    pane->keys("Escape");
    ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
    EXPECT_TRUE(fs::is_empty(cat() / "$.TMP")) << product;
    pane->keys("Escape");
  }
  open_product("BOMB");
  view();
  ASSERT_TRUE(pane->shows("too large to unpack")) << pane->pane();
  pane->keys("Space");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  pane->keys("Escape");
  open_product("LIAR");
  view();
  ASSERT_TRUE(pane->shows("too large to unpack")) << pane->pane();
  EXPECT_TRUE(fs::is_empty(cat() / "$.TMP"));
  pane->keys("Space");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  quit();

  EXPECT_EQ(digest(), before);
  expect_victims_untouched();
  EXPECT_FALSE(fs::exists(home() / "OUTSIDE" / "EVIL.TXT"));
  EXPECT_TRUE(fs::is_empty(cat() / "$.TMP"));
  expect_no_control_from_the_disc();
}

}  // namespace
}  // namespace tarsel::reliability
