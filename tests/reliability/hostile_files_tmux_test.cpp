// The real program, run as an ordinary user, on a catalogue disc whose
// files are not what their names say: catalogue files that are FIFOs (or
// links to one), which would keep the start-up waiting on an empty screen
// for ever, and a merge batch whose table or memo file is a link to a
// private table of the user's, whose bytes would land in the catalogue
// that others can read; and a per-user directory that a second user could
// swap (a level of it is that user's, or others can write in it), or that
// holds another catalogue's files. Skipped when tmux or the program is
// missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "tests/support/built_programs.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/unprivileged.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMenuPrompt = "Enter selection:";
constexpr const char* kPrivateName = "Private ledger";
constexpr const char* kPrivateMemo = "PRIVATE-MEMO-TEXT";
constexpr int kWaitMs = 15000;

class HostileFilesTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(testing::built_program("app/tarsel"))) GTEST_SKIP() << "the tarsel program is not built";
    if (testing::running_as_root() && !testing::setpriv_available()) GTEST_SKIP() << "setpriv is missing";
    fs::create_directories(cat());
    fs::create_directories(private_dir());
    testing::write_small_catalogue(cat(), {{.name = "Alpha", .catname = "ALPHA", .description = "public"}});
    testing::write_products(private_dir(),
                            {{.name = kPrivateName, .catname = "LEDGER", .description = kPrivateMemo}});
    fs::create_symlink(testing::built_program("app/tarsel"), cat() / "tarsel");
  }

  fs::path cat() const { return dir / "CAT"; }
  fs::path private_dir() const { return dir / "HOME" / "PRIVATE"; }

  void start(const std::string& environment = "") {
    pane.reset();
    testing::hand_to_program_user(dir.path());
    fs::permissions(private_dir(), fs::perms(0700));
    start_as_it_is(environment);
  }
  // Starts the program without handing the tree to its user first.
  void start_as_it_is(const std::string& environment) {
    pane.reset();
    pane = std::make_unique<testing::TmuxPane>(cat(), testing::as_program_user() + "env " + environment +
                                                          " ./tarsel; echo TARSEL-EXIT=$?",
                                                 200, 25);
  }
  // The open failure of `file` is on the screen, and N ends the program.
  void expect_open_failure_ending(const std::string& file) {
    ASSERT_TRUE(pane->shows("open error " + file, kWaitMs)) << pane->pane();
    pane->keys("N");
    EXPECT_TRUE(pane->ended(kWaitMs)) << pane->pane();
  }
  // The start-up ends at the open failure of `file` (N), or passes over a
  // batch it does not take for one and reaches the menu (R).
  void end_at_failure_or_menu(const std::string& file) {
    for (int waited = 0; waited < kWaitMs; waited += 100) {
      if (pane->shows("open error " + file, 100)) return expect_open_failure_ending(file);
      if (pane->shows(kMenuPrompt, 100)) {
        pane->literal("r");
        EXPECT_TRUE(pane->ended(kWaitMs)) << pane->pane();
        return;
      }
    }
    ADD_FAILURE() << pane->pane();
  }

  testing::TempDir dir;
  std::unique_ptr<testing::TmuxPane> pane;
};

TEST_F(HostileFilesTmuxTest, ACatalogueFileThatIsAFifoIsRefusedAtOnceWithTheOpenFailure) {
  struct Case {
    const char* file;
    bool through_link;
  };
  constexpr Case kCases[] = {
      {"TARSEL.DBT", false}, {"TARSEL.DBT", true}, {"TARSEL.DBF", false}, {"DBTYPES.DBF", false}, {"DBTYPES.DBT", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + (c.through_link ? " through a link" : ""));
    const fs::path kept = dir / "kept";
    fs::rename(cat() / c.file, kept);
    const fs::path fifo = c.through_link ? dir / "fifo" : cat() / c.file;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    if (c.through_link) fs::create_symlink(fifo, cat() / c.file);
    start();
    expect_open_failure_ending(c.file);
    fs::remove(cat() / c.file);
    fs::remove(fifo);
    fs::rename(kept, cat() / c.file);
  }
}

TEST_F(HostileFilesTmuxTest, AMergeBatchLinkedToAPrivateTableIsNotMergedIntoTheCatalogue) {
  struct Case {
    const char* linked;  // the batch file that is a link to the private table's file
    const char* copied;  // the other, a copy of the private table's
  };
  constexpr Case kCases[] = {{"DBT", "DBF"}, {"DBF", "DBT"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("MORERECS.") + c.linked + " linked");
    fs::create_symlink(private_dir() / (std::string("TARSEL.") + c.linked), cat() / (std::string("MORERECS.") + c.linked));
    fs::copy_file(private_dir() / (std::string("TARSEL.") + c.copied), cat() / (std::string("MORERECS.") + c.copied));
    start();
    end_at_failure_or_menu(std::string("MORERECS.") + c.linked);
    EXPECT_EQ(testing::read_file(cat() / "TARSEL.DBT").find(kPrivateMemo), std::string::npos);
    EXPECT_EQ(testing::read_file(cat() / "TARSEL.DBF").find(kPrivateName), std::string::npos);
    EXPECT_TRUE(fs::exists(cat() / "MORERECS.DBF")) << "the batch stays";
    fs::remove(cat() / "MORERECS.DBF");
    fs::remove(cat() / "MORERECS.DBT");
  }
}

// A catalogue directory the program cannot write keeps its files in the
// per-user directory below XDG_STATE_HOME/tarsel; a second user who owns or
// can write a level of it could swap the work directory below it, so the
// start is refused before the screen, naming that level.
TEST_F(HostileFilesTmuxTest, APerUserDirectoryASecondUserCouldSwapIsRefusedNamingIt) {
  std::string why;
  const auto other = testing::other_user(why);
  if (!other) GTEST_SKIP() << why;
  const fs::path state = dir / "state";
  struct Case {
    fs::path owned_by_other;  // made the second user's with mode 0777
    fs::path named;
  };
  const Case cases[] = {{state, state}, {state / "tarsel", state / "tarsel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owned_by_other.string());
    fs::remove_all(state);
    fs::create_directories(state);
    testing::hand_to_program_user(dir.path());
    fs::permissions(cat(), fs::perms(0555));
    testing::own_directory(c.owned_by_other, *other, 0777);
    start_as_it_is("XDG_STATE_HOME=" + testing::shell_quoted(state.string()));
    ASSERT_TRUE(pane->ended(kWaitMs)) << pane->pane();
    EXPECT_NE(pane->pane().find("cannot use " + c.named.string()), std::string::npos) << pane->pane();
    EXPECT_NE(pane->pane().find("TARSEL-EXIT=1"), std::string::npos) << pane->pane();
    EXPECT_FALSE(fs::exists(state / "tarsel" / "NAME.NTX")) << "nothing is written there";
  }
}

// Two catalogue directories whose names meet in the per-user directory's
// name: the one its catalogue-name file names keeps it, the other is refused.
TEST_F(HostileFilesTmuxTest, APerUserDirectoryOfAnotherCatalogueIsRefused) {
  const fs::path home = dir / "tarselhome";
  testing::hand_to_program_user(dir.path());
  fs::permissions(cat(), fs::perms(0555));
  start_as_it_is("TARSEL_HOME=" + testing::shell_quoted(home.string()));
  ASSERT_TRUE(pane->shows(kMenuPrompt, kWaitMs)) << pane->pane();
  pane->literal("r");
  ASSERT_TRUE(pane->ended(kWaitMs)) << pane->pane();
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(home)) made.push_back(e.path());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(testing::read_file(made[0] / "catalogue-directory"), cat().string() + "\n");
  testing::write_file(made[0] / "catalogue-directory", "/media/another/CAT\n");
  start_as_it_is("TARSEL_HOME=" + testing::shell_quoted(home.string()));
  ASSERT_TRUE(pane->ended(kWaitMs)) << pane->pane();
  EXPECT_NE(pane->pane().find("the catalogue directory /media/another/CAT"), std::string::npos) << pane->pane();
}

// Started in a directory named "x\..\..\demo\CAT", the program works on
// the catalogue there, never on the one that name would reach if its
// backslashes were taken for separators.
TEST_F(HostileFilesTmuxTest, ADirectoryNameWithBackslashesNamesNoOtherCatalogue) {
  const fs::path odd = dir / "a" / "b" / "x\\..\\..\\demo\\CAT";
  const fs::path other = dir / "a" / "demo" / "CAT";
  fs::create_directories(odd);
  fs::create_directories(other);
  testing::write_small_catalogue(odd, {{.name = "Alpha", .catname = "ALPHA"}});
  testing::write_small_catalogue(other, {{.name = "Omega", .catname = "OMEGA"}});
  fs::create_symlink(testing::built_program("app/tarsel"), odd / "tarsel");
  testing::hand_to_program_user(dir.path());
  pane = std::make_unique<testing::TmuxPane>(odd, testing::as_program_user() + "./tarsel");
  ASSERT_TRUE(pane->shows(kMenuPrompt, kWaitMs)) << pane->pane();
  pane->literal("r");
  ASSERT_TRUE(pane->ended(kWaitMs)) << pane->pane();
  EXPECT_TRUE(fs::exists(odd / "NAME.NTX")) << "the indexes of its own catalogue";
  EXPECT_FALSE(fs::exists(other / "NAME.NTX")) << "the other catalogue was opened";
}

}  // namespace
}  // namespace tarsel
