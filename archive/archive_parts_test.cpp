/*
 * Checks the archive helpers directly: tidying and proposing locations, the command texts, the
 * columns of the list line and the directory probe. The text helpers are compared with exact
 * strings, so padding, quoting and letter case all count. The ISDIR tests work on real temporary
 * directories and also check that the probe leaves nothing behind.
 */
#include <gtest/gtest.h>

#include "archive/archive_commands.h"
#include "archive/archive_listing.h"
#include "archive/isdir.h"
#include "archive/saved_defaults.h"
#include "tests/support/planted_names.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::archive {
namespace {

namespace fs = std::filesystem;
using tables::Value;

struct TidyCase {
  const char* answer;
  const char* kept;
};
// Trailing blanks go before backslashes: dropping the two blanks of the fourth row exposes its
// backslash, which then goes too. Of three trailing backslashes one stays, and a trailing forward
// slash is kept.
constexpr TidyCase kTidy[] = {
    {"c:\\archives                   ", "C:\\ARCHIVES"},
    {"C:\\ARCHIVES\\\\", "C:\\ARCHIVES"},
    {"C:\\ARCHIVES\\\\\\", "C:\\ARCHIVES\\"},
    {"C:\\ARCHIVES\\  ", "C:\\ARCHIVES"},
    {"a:\\", "A:"},
    {"/home/me/", "/HOME/ME/"},
    {"  ", ""},
};

TEST(SavedDefaults, AnswersAreUpperCasedTrimmedAndLoseAtMostTwoBackslashes) {
  for (const auto& c : kTidy) EXPECT_EQ(tidy_location(c.answer), c.kept) << c.answer;
}

TEST(SavedDefaults, ProposalsByEditionAndEarlierAnswer) {
  const Value unset = Value::logical(false);
  const Value answered = Value::text("E:\\ELSEWHERE");
  // Padded to the 30 columns of the answer field: the 2 characters of A: and 28 blanks.
  EXPECT_EQ(propose_archive_location(unset, "Tarsel", "LIB1"), "A:" + std::string(28, ' '));
  EXPECT_EQ(propose_archive_location(answered, "Tarsel", "LIB1"), "E:\\ELSEWHERE" + std::string(18, ' '));
  EXPECT_EQ(propose_archive_location(unset, "OMNIBUS", "LIB1  "), "D:" + std::string(28, ' '));
  // Only the drive of the earlier answer is used here: E: and the library name without its
  // trailing blanks give E:\LIB1, unpadded. OMNIBUS2 is treated alike, but Omnibus is not, so case
  // matters.
  EXPECT_EQ(propose_archive_location(answered, "OMNIBUS", "LIB1  "), "E:\\LIB1");
  EXPECT_EQ(propose_archive_location(answered, "OMNIBUS2", "LIB1"), "E:\\LIB1");
  EXPECT_EQ(propose_archive_location(answered, "Omnibus", "LIB1"), "E:\\ELSEWHERE" + std::string(18, ' '));
  // An earlier answer wider than the field is cut, here from 40 characters to 30.
  EXPECT_EQ(propose_archive_location(Value::text(std::string(40, 'X')), "Tarsel", ""), std::string(30, 'X'));
  EXPECT_EQ(propose_copy_target(unset), "A:" + std::string(28, ' '));
  EXPECT_EQ(propose_copy_target(Value::text("B:")), "B:" + std::string(28, ' '));
}

TEST(ArchiveCommands, CommandTextsQuoteTheLocations) {
  EXPECT_EQ(unzip_command("\\CAT", "A:\\GAMES1.ZIP"), "\"\\CAT\\unzip\" \"A:\\GAMES1.ZIP\" -o >nul");
  // A program directory with blanks or the command processor's own
  // characters stays one word.
  EXPECT_EQ(unzip_command("\\MY CAT|X", "A:\\G.ZIP"), "\"\\MY CAT|X\\unzip\" \"A:\\G.ZIP\" -o >nul");
  EXPECT_EQ(copy_command("D:\\LIB1\\GAMES1.ZIP", "A:\\GAMES1.ZIP"),
            "copy \"D:\\LIB1\\GAMES1.ZIP\" \"A:\\GAMES1.ZIP\"");
  // A location is put in as it is: its own ampersands are not expanded again.
  EXPECT_EQ(copy_command("C:\\A&EXEDIR.", "B:\\&ZIPFILES"), "copy \"C:\\A&EXEDIR.\" \"B:\\&ZIPFILES\"");
}

TEST(ArchiveListing, ListLineIsNameSizeAndDateInThirtyColumns) {
  const auto date = *tables::Date::from_ymd(2026, 12, 22);
  EXPECT_EQ(list_line("ABCDEFGH.TXT", 123, date), "ABCDEFGH.TXT      123 12/22/26");
  EXPECT_EQ(list_line("A.B", 0, date), "A.B                 0 12/22/26");
  // 99999999 has exactly 8 digits and still fits; the nine digits of 123456789 below become 8
  // asterisks, so the date stays in its column.
  EXPECT_EQ(list_line("LONGER-THAN-TWELVE.TXT", 99999999, date), "LONGER-THAN- 99999999 12/22/26");
  EXPECT_EQ(list_line("BIG.DAT", 123456789, date), "BIG.DAT      ******** 12/22/26");
}

TEST(Isdir, ProbeFileName) {
  // A backslash is added only where the directory does not end in one, and leading blanks are
  // dropped.
  EXPECT_EQ(probe_file_name("$.TMP"), "$.TMP\\deleteme.!!!");
  EXPECT_EQ(probe_file_name("C:\\WORK\\"), "C:\\WORK\\deleteme.!!!");
  EXPECT_EQ(probe_file_name("  C:\\WORK"), "C:\\WORK\\deleteme.!!!");
}

TEST(Isdir, TrueOnlyForADirectoryAFileCanBeMadeInAndLeavesNothing) {
  testing::TempDir dir;
  auto ctx = testing::make_test_context(dir.path());
  fs::create_directories(dir / "WORK");
  testing::write_file(dir / "PLAIN", "x");
  EXPECT_TRUE(ISDIR(*ctx, "WORK"));
  EXPECT_TRUE(ISDIR(*ctx, "C:\\WORK\\"));
  EXPECT_TRUE(ISDIR(*ctx, "work"));
  EXPECT_TRUE(fs::is_empty(dir / "WORK"));
  EXPECT_FALSE(ISDIR(*ctx, "MISSING"));
  // That the name exists is not enough: PLAIN is a file, so no probe can be made below it.
  EXPECT_FALSE(ISDIR(*ctx, "PLAIN"));
  EXPECT_FALSE(ISDIR(*ctx, "Q:\\"));
  EXPECT_FALSE(fs::exists(dir / "deleteme.!!!"));
}

// A probe name that an earlier archive left as a link (or a FIFO, or a
// second name of another file) is replaced and deleted as a name.
TEST(Isdir, PlantedProbeNameIsNeverWrittenThrough) {
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    // New directories for each kind, so that nothing planted in one pass can affect the next.
    testing::TempDir dir, outside;
    auto ctx = testing::make_test_context(dir.path());
    fs::create_directories(dir / "WORK");
    testing::plant(kind, dir / "WORK" / "deleteme.!!!", outside / "VICTIM");
    EXPECT_TRUE(ISDIR(*ctx, "WORK"));
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "VICTIM"));
    EXPECT_TRUE(fs::is_empty(dir / "WORK"));
  }
}

}  // namespace
}  // namespace tarsel::archive
