/*
 * Checks the precedence of the environment variables, the form of the directory names and the
 * creation of private directories. The base and name tests work on values alone, while the
 * creation tests use real modes and links below a temporary directory.
 */
#include "app/per_user_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "tests/support/temp_dir.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;

// The lambda keeps its own copy of the map, since it outlives this function's parameter. Lookups
// therefore do not depend on the environment of whoever runs the tests.
platform::EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// HOME is set in every case: without it the base would come from the password entry, which differs
// between machines.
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
  // The last eight characters are the hash, so only the readable part and its dash are compared
  // with fixed text.
  EXPECT_EQ(cdrom.substr(0, cdrom.size() - 8), "media_cdrom_CAT-");
  EXPECT_EQ(cdrom.find_first_not_of("0123456789abcdef", cdrom.size() - 8), std::string::npos);
  // Paths that read alike still get directories of their own.
  EXPECT_NE(per_user_name("/a/b_c"), per_user_name("/a_b/c"));
  EXPECT_NE(per_user_name("/media/cdrom/CAT"), per_user_name("/media/cdrom1/CAT"));
  // The same path must give the same name on a later call, or saved files would not be found
  // again.
  EXPECT_EQ(per_user_name("/media/cdrom/CAT"), cdrom);
  EXPECT_EQ(per_user_name("/").substr(0, 5), "root-");
  // A long path keeps its end, where the catalogue's own name is.
  const std::string deep = per_user_name("/" + std::string(100, 'x') + "/Disc 7 (1995)");
  // The space and both brackets become underscores and the final one is dropped, leaving the 12
  // characters "Disc_7__1995". With the separator before it, that leaves room for 35 of the 100
  // x's in the 48 kept.
  EXPECT_TRUE(deep.starts_with("xxxx"));
  EXPECT_NE(deep.find("Disc_7__1995-"), std::string::npos) << deep;
  // 48 readable characters, then the dash and eight hex digits.
  EXPECT_LE(deep.size(), 48u + 9u);
}

TEST(MakePrivateDirectoryTest, CreatesEveryMissingLevelForTheUserAlone) {
  testing::TempDir t;
  const fs::path dir = t / "state" / "tarsel" / "CAT-00000000";
  ASSERT_TRUE(make_private_directory(dir).ok());
  // The levels in between are checked as well, since they must be as private as the last one.
  for (const fs::path& p : {t / "state", t / "state" / "tarsel", dir}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_TRUE(make_private_directory(dir).ok());  // the next start uses it as it is
}

// Both paths exist already, so nothing is created and the refusal comes from the final check. The
// link points to a real directory, which shows that links are not followed there.
TEST(MakePrivateDirectoryTest, ALinkOrAFileInItsPlaceIsRefusedWithThePathAndTheReason) {
  testing::TempDir t;
  fs::create_directory(t / "elsewhere");
  fs::create_directory_symlink(t / "elsewhere", t / "linked");
  testing::write_file(t / "file", "x");
  for (const fs::path& p : {t / "linked", t / "file"}) {
    const Status s = make_private_directory(p);
    EXPECT_FALSE(s.ok()) << p;
    EXPECT_EQ(s.message(), "cannot use " + p.string() + ": Not a directory");
  }
}

}  // namespace
}  // namespace tarsel::app
