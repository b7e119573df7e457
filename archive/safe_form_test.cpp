/*
 * Checks that names and locations which could change a command's meaning stop the archive
 * operations before a command runs. The first tests call the name checks directly; the fixture
 * tests queue keys, run FCOPY or VIEW, and then look at the captured screens, the recorded
 * commands, the defaults file and the memory values. An empty `calls` shows that nothing was run.
 */
#include <gtest/gtest.h>

#include "archive/archive_test_fixture.h"
#include "archive/location_prompt.h"
#include "archive/safe_names.h"

namespace tarsel::archive::test {
namespace {

struct NameCase {
  const char* name;
  bool plain;
};
// A blank or a leading single dot is accepted, as "MY GAME.ZIP" and ".ZIP" show, while "..ZIP"
// fails on its two dots alone.
constexpr NameCase kNames[] = {
    {"GAMES1.ZIP", true}, {"ABCDEFGH.ZIP", true}, {"MY GAME.ZIP", true}, {".ZIP", true},
    {"..\\X.ZIP", false}, {"..ZIP", false},       {"A\\B.ZIP", false},   {"A/B.ZIP", false},
    {"C:X.ZIP", false},   {"A|DEL.ZIP", false},   {"A>NUL.ZIP", false},  {"A<B.ZIP", false},
    {"A\"B.ZIP", false},  {"A\x01.ZIP", false},   {"A\x7f.ZIP", false},  {"*.ZIP", false},
    {"GAME?.ZIP", false}, {"A\r.ZIP", false},
};

TEST(SafeNames, OnlyPlainFileNamesAreUsed) {
  for (const auto& c : kNames) EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
}

TEST(SafeNames, PathsWithQuotesOrControlCharactersAreRefused) {
  EXPECT_TRUE(is_quotable_path("C:\\MY ARCHIVES|<>&%"));
  EXPECT_TRUE(is_quotable_path("/home/me/archives"));
  EXPECT_FALSE(is_quotable_path("C:\\A\" & del *.*"));
  EXPECT_FALSE(is_quotable_path("C:\\A\tB"));
  // The explicit length 6 keeps the bytes from the NUL on. Built from the literal alone, the
  // string would end at "C:\A" and be accepted.
  EXPECT_FALSE(is_quotable_path(std::string("C:\\A\0B", 6)));
  EXPECT_EQ(quoted("C:\\MY ARCHIVES"), "\"C:\\MY ARCHIVES\"");
}

class SafeFormTest : public ArchiveTest {
 protected:
  // Both places exist, so a refusal cannot come from a missing directory.
  void SetUp() override {
    fs::create_directories(dir / "ARCHIVES");
    fs::create_directories(dir / "FLOPPY");
  }
};

constexpr const char* kHostileCatnames[] = {"..\\..\\X", "A|DEL", "A>NUL", "C:GAME", "A/B", "A\"B", "*"};

TEST_F(SafeFormTest, HostileLibraryFileNameIsRefusedByCopyAndView) {
  for (const char* catname : kHostileCatnames) {
    SCOPED_TRACE(catname);
    catalogue({{catname, ""}});
    // Captured screens pile up, and the message from the previous name could otherwise satisfy the
    // check.
    terminal->screens.clear();
    // One key for the refusal's wait. VIEW gets its own below, and keys_left() then shows that
    // both were used.
    type(" ");
    FCOPY(*ctx, recorded());
    EXPECT_TRUE(terminal->ever_showed_row(5, std::string(" ") + std::string(kUnusableName)));
    EXPECT_FALSE(terminal->ever_showed("Where is"));

    std::string zipfile = std::string(catname) + ".ZIP";
    type(" ");
    VIEW(*ctx, zipfile, recorded());
    // VIEW puts the location in front of the name only after an accepted answer, so a refusal
    // leaves it as it was passed in.
    EXPECT_EQ(zipfile, std::string(catname) + ".ZIP");
    EXPECT_FALSE(terminal->ever_showed("Where is"));

    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(defaults_file(), "");
    EXPECT_EQ(keys().keys_left(), 0u);
  }
}

TEST_F(SafeFormTest, RestoredLocationWithAQuoteIsRefusedAndKept) {
  // DEFAULT.MEM can carry any bytes; Esc at the copy's prompt keeps them.
  catalogue({{"GAMES1", ""}});
  const auto hostile = tables::Value::text("C:\\A\" & del *.* & \"");
  ctx->db.memory().set("DEFZIP", hostile);
  // The blank after Esc is the key the refusal waits for.
  type("\x1b ");
  FCOPY(*ctx, recorded());
  EXPECT_TRUE(terminal->ever_showed(kUnusablePath));
  EXPECT_FALSE(terminal->ever_showed("be copied?"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(defaults_file(), "");
  EXPECT_EQ(memory("DEFZIP"), hostile);
}

TEST_F(SafeFormTest, CopyTargetWithAQuoteIsRefusedAfterTheSourceWasSaved) {
  catalogue({{"GAMES1", ""}});
  ctx->db.memory().set("DEFWORK", tables::Value::text("B:\"X"));
  // Enter ends the source prompt, Esc leaves the target prompt with B:"X still in it, and the
  // blank dismisses the refusal.
  type("C:\\ARCHIVES\r\x1b ");
  FCOPY(*ctx, recorded());
  EXPECT_TRUE(terminal->ever_showed(kUnusablePath));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(memory("DEFWORK"), tables::Value::text("B:\"X"));
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("C:\\ARCHIVES"));
}

TEST_F(SafeFormTest, ViewRefusesALibraryWithAControlCharacterInTheCombinedEdition) {
  catalogue({{"GAMES1", "LIB\x1b"}});
  ctx->db.memory().set("DATABASE", tables::Value::text("OMNIBUS"));
  ctx->db.memory().set("DEFZIP", tables::Value::text("C:\\ARCHIVES"));
  std::string zipfile = "GAMES1.ZIP";
  // Enter alone submits the proposal, which in this edition is the drive of DEFZIP, a backslash
  // and LIBRARY: "C:\LIB" followed by the Esc byte.
  type("\r ");
  VIEW(*ctx, zipfile, recorded());
  EXPECT_TRUE(terminal->ever_showed(kUnusablePath));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(zipfile, "GAMES1.ZIP");
  // The proposal had replaced this value for the prompt; the refusal puts it back.
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("C:\\ARCHIVES"));
}

}  // namespace
}  // namespace tarsel::archive::test
