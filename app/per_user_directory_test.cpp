/*
 * Checks the per-user directory functions from the outside in: the base chosen from the
 * environment, the name derived from a catalogue path, the private directories made below the
 * base, and the step that joins them. The directory tests work on real files in a temporary
 * directory, so modes, owners and links are judged by the host's own file system. Failures are
 * mostly matched by their whole message, because the path in it shows which level was refused.
 */
#include "app/per_user_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"
#include "tests/support/fake_environment.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;

using testing::env_of;

// Each of the first three rows drops the variable that won the row before, so the next choice must
// take over. TARSEL_HOME is used as it stands, while the other two get a path appended.
TEST(PerUserBaseTest, TarselHomeThenXdgStateHomeThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* base;
  } const kCases[] = {
      {{{"TARSEL_HOME", "/t"}, {"XDG_STATE_HOME", "/x"}, {"HOME", "/h"}}, "/t"},
      {{{"XDG_STATE_HOME", "/x"}, {"HOME", "/h"}}, "/x/tarsel"},
      {{{"HOME", "/h"}}, "/h/.local/state/tarsel"},
      // An empty value counts as unset.
      {{{"TARSEL_HOME", ""}, {"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/state/tarsel"},
  };
  for (const Case& k : kCases) EXPECT_EQ(per_user_base(env_of(k.env)), fs::path(k.base)) << k.base;
}

TEST(PerUserNameTest, ReadableAndDistinctForEveryCatalogueDirectory) {
  const std::string cdrom = per_user_name("/media/cdrom/CAT");
  // Cutting off the 16 hash digits leaves the readable part and its dash.
  EXPECT_EQ(cdrom.substr(0, cdrom.size() - 16), "media_cdrom_CAT-");
  EXPECT_EQ(cdrom.find_first_not_of("0123456789abcdef", cdrom.size() - 16), std::string::npos);
  const std::string earlier = earlier_per_user_name("/media/cdrom/CAT");
  EXPECT_EQ(earlier.substr(0, earlier.size() - 8), "media_cdrom_CAT-");
  // The readable parts are equal, so only the hashes differ in length: 16 + 16 = 32 characters
  // against 16 + 8 = 24.
  EXPECT_EQ(earlier.size(), cdrom.size() - 8);
  // Paths that read alike still get directories of their own.
  EXPECT_NE(per_user_name("/a/b_c"), per_user_name("/a_b/c"));
  EXPECT_NE(per_user_name("/media/cdrom/CAT"), per_user_name("/media/cdrom1/CAT"));
  EXPECT_EQ(per_user_name("/media/cdrom/CAT"), cdrom);
  // The root path is a lone separator, which leaves no readable character, so the word "root"
  // stands in.
  EXPECT_EQ(per_user_name("/").substr(0, 5), "root-");
  // A long path keeps its end, where the catalogue's own name is.
  const std::string deep = per_user_name("/" + std::string(100, 'x') + "/Disc 7 (1995)");
  EXPECT_TRUE(deep.starts_with("xxxx"));
  // The blank and the opening bracket become two underscores, and the closing bracket, being last,
  // is dropped. That makes 100 + 1 + 12 characters, of which the last 48 remain: 35 x's, an
  // underscore and these 12.
  EXPECT_NE(deep.find("Disc_7__1995-"), std::string::npos) << deep;
  // 48 readable characters at most, then a dash and 16 digits.
  EXPECT_LE(deep.size(), 48u + 17u);
}

TEST(MakePrivateDirectoryTest, CreatesEveryMissingLevelForTheUserAlone) {
  testing::TempDir t;
  const fs::path dir = t / "state" / "tarsel" / "CAT-00000000";
  ASSERT_TRUE(make_private_directory(t / "state" / "tarsel", dir).ok());
  for (const fs::path& p : {t / "state", t / "state" / "tarsel", dir}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_TRUE(make_private_directory(t / "state" / "tarsel", dir).ok());  // the next start uses it as it is
}

TEST(MakePrivateDirectoryTest, ALinkOrAFileInItsPlaceIsRefusedWithThePathAndTheReason) {
  testing::TempDir t;
  fs::create_directory(t / "elsewhere");
  fs::create_directory_symlink(t / "elsewhere", t / "linked");
  testing::write_file(t / "file", "x");
  for (const fs::path& p : {t / "linked", t / "file"}) {
    // Both calls fail on opening the base, before anything below it is tried, so the message names
    // p even when CAT-0 was asked for.
    for (const fs::path& dir : {p, p / "CAT-0"}) {
      const Status s = make_private_directory(p, dir);
      EXPECT_FALSE(s.ok()) << p;
      EXPECT_EQ(s.message(), "cannot use " + p.string() + ": Not a directory");
    }
  }
}

// Another user who can write a level, or owns it, could swap what lies
// below between the checks and the unpacking into it.
TEST(MakePrivateDirectoryTest, ALevelOthersCanWriteOrAnotherUsersIsRefusedNamingIt) {
  testing::TempDir t;
  const fs::path base = t / "shared" / "tarsel";
  const fs::path dir = base / "CAT-0";
  struct Case {
    fs::path level;
    mode_t mode;
    const char* reason;  // nullptr: accepted
  };
  // Write permission for the group alone is enough to refuse a level. The sticky bit counts only
  // above the base; from the base down it excuses nothing.
  const Case cases[] = {
      {base, 0777, "other users can write in it"},
      {base, 0770, "other users can write in it"},
      {dir, 0722, "other users can write in it"},
      {t / "shared", 0777, "other users can write in it"},  // above the base: it could rename the base
      {t / "shared", 01777, nullptr},                       // sticky, as /tmp: it cannot
      {t / "shared", 0755, nullptr},
  };
  for (const Case& c : cases) {
    // The first pass creates the levels; later ones confirm that the mode put back at the end of
    // the loop is accepted, so a refusal below comes from this case's mode alone.
    ASSERT_TRUE(make_private_directory(base, dir).ok());
    ::chmod(c.level.c_str(), c.mode);
    const Status s = make_private_directory(base, dir);
    if (c.reason)
      EXPECT_EQ(s.message(), "cannot use " + c.level.string() + ": " + c.reason) << c.level << " " << c.mode;
    else
      EXPECT_TRUE(s.ok()) << c.level << " " << c.mode << ": " << s.message();
    ::chmod(c.level.c_str(), 0700);
  }
}

TEST(MakePrivateDirectoryTest, ALevelOfAnotherUserIsRefusedNamingIt) {
  std::string why;
  const auto other = testing::other_user(why);
  if (!other) GTEST_SKIP() << why;
  testing::TempDir t;
  const fs::path base = t / "tarsel";
  // Mode 0755 gives others no write permission, so only the owner can be the reason for the
  // refusal.
  testing::own_directory(base, *other, 0755);
  const Status s = make_private_directory(base, base / "CAT-0");
  EXPECT_EQ(s.message(), "cannot use " + base.string() + ": it belongs to another user");
  // The base must pass again, or the check would stop there and never reach CAT-0.
  testing::own_directory(base, ::geteuid(), 0700);
  testing::own_directory(t / "tarsel" / "CAT-0", *other, 0700);
  EXPECT_EQ(make_private_directory(base, base / "CAT-0").message(),
            "cannot use " + (base / "CAT-0").string() + ": it belongs to another user");
}

TEST(PreparePerUserDirectoryTest, ItNamesItsCatalogueAndRefusesToServeAnother) {
  testing::TempDir t;
  fs::path dir;
  ASSERT_TRUE(prepare_per_user_directory(t / "tarsel", "/media/cdrom/CAT", dir).ok());
  EXPECT_EQ(dir, t / "tarsel" / per_user_name("/media/cdrom/CAT"));
  EXPECT_EQ(testing::read_file(dir / kCatalogueNameFile), "/media/cdrom/CAT\n");
  fs::path again;
  // This time the name file exists, so it is read and compared instead of written.
  EXPECT_TRUE(prepare_per_user_directory(t / "tarsel", "/media/cdrom/CAT", again).ok());
  EXPECT_EQ(again, dir);
  // A directory whose name another catalogue's path gives as well (two
  // paths whose hashes meet) serves the one it names, never both.
  testing::write_file(dir / kCatalogueNameFile, "/media/other/CAT\n");
  const Status s = prepare_per_user_directory(t / "tarsel", "/media/cdrom/CAT", again);
  EXPECT_EQ(s.message(), "cannot use " + dir.string() + ": it holds the files of the catalogue directory /media/other/CAT");
  fs::remove(dir / kCatalogueNameFile);
  // The link's target does not exist: following the link while creating the file would write
  // outside the directory.
  fs::create_symlink(t / "elsewhere", dir / kCatalogueNameFile);
  EXPECT_FALSE(prepare_per_user_directory(t / "tarsel", "/media/cdrom/CAT", again).ok()) << "a link is no name file";
}

TEST(PreparePerUserDirectoryTest, AnEarlierReleasesDirectoryIsTakenOverWithItsFiles) {
  testing::TempDir t;
  const fs::path earlier = t / "tarsel" / earlier_per_user_name("/media/cdrom/CAT");
  fs::create_directories(earlier);
  // Directories made by create_directories take their mode from the umask, which may leave the
  // group write permission; 0700 keeps the level check from refusing them.
  fs::permissions(t / "tarsel", fs::perms::owner_all);
  fs::permissions(earlier, fs::perms::owner_all);
  testing::write_file(earlier / "DEFAULT.MEM", "saved answers");
  fs::path dir;
  // The rename needs today's name to be still free, so it comes before the directory is created.
  ASSERT_TRUE(prepare_per_user_directory(t / "tarsel", "/media/cdrom/CAT", dir).ok());
  EXPECT_EQ(testing::read_file(dir / "DEFAULT.MEM"), "saved answers");
  EXPECT_FALSE(fs::exists(earlier));
  // The earlier directory held no name file, so one is written after the move.
  EXPECT_EQ(testing::read_file(dir / kCatalogueNameFile), "/media/cdrom/CAT\n");
}

}  // namespace
}  // namespace tarsel::app
