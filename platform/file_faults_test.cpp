/*
 * Checks that write-failure rules match the right files, count down and survive being passed as
 * text. The matching and counting tests ask before_write as a writer would and compare the
 * returned error number; nothing is written to disk, so the paths need not exist.
 */
#include "platform/file_faults.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarsel::platform {
namespace {

TEST(FileFaults, NoRuleLetsEveryWriteGoOn) {
  FileFaults faults;
  EXPECT_FALSE(faults.any());
  EXPECT_EQ(faults.before_write("/disc/CAT/NAME.NTX"), 0);
}

TEST(FileFaults, RuleNamesAFileOrADirectoryWithoutRegardToCase) {
  struct Case {
    const char* rule;
    const char* target;
    bool fails;
  };
  // NAME does not match NAME.NTX because a whole path component must be equal; $.TMP matches as a
  // directory above the target.
  constexpr Case kCases[] = {
      {"NAME.NTX", "/disc/CAT/name.ntx", true},    {"name.ntx", "/disc/CAT/NAME.NTX", true},
      {"NAME.NTX", "/disc/CAT/VENDOR.NTX", false}, {"$.TMP", "/disc/CAT/$.TMP/1A2B3C4D", true},
      {"CAT", "/disc/CAT/DEFAULT.MEM", true},      {"*", "/anything/at/all", true},
      {"NAME", "/disc/CAT/NAME.NTX", false},
  };
  for (const auto& c : kCases) {
    FileFaults faults;
    faults.fail_writes(EIO, c.rule);
    EXPECT_EQ(faults.before_write(c.target) == EIO, c.fails) << c.rule << " " << c.target;
  }
}

TEST(FileFaults, CountedWritesSucceedThenEveryLaterOneFails) {
  FileFaults faults;
  // The count goes from 2 to 0 over the first two A.TXT writes; the third finds 0 and fails.
  faults.fail_writes(EIO, "A.TXT", 2);
  EXPECT_EQ(faults.before_write("/d/B.TXT"), 0) << "other files do not count";
  EXPECT_EQ(faults.before_write("/d/A.TXT"), 0);
  EXPECT_EQ(faults.before_write("/d/A.TXT"), 0);
  EXPECT_EQ(faults.before_write("/d/A.TXT"), EIO);
  EXPECT_EQ(faults.before_write("/d/A.TXT"), EIO);
}

TEST(FileFaults, FullDiskFailsOnlyWritesThatGrowTheFile) {
  FileFaults faults;
  faults.fail_writes(ENOSPC);
  EXPECT_EQ(faults.before_write("/d/T.DBF", false), 0) << "rewriting bytes in place needs no space";
  EXPECT_EQ(faults.before_write("/d/T.DBF", true), ENOSPC);
  faults.clear();
  faults.fail_writes(EIO);
  EXPECT_EQ(faults.before_write("/d/T.DBF", false), EIO);
}

TEST(FileFaults, EnvironmentValueCarriesTheRulesToAChild) {
  FileFaults faults;
  faults.fail_writes(ENOSPC, "games1.zip");
  faults.fail_writes(EIO, "*", 3);
  const std::string value = faults.to_environment_value();
  // Names come out in upper case, and the 0 is written even where no count was given.
  EXPECT_EQ(value, "ENOSPC,GAMES1.ZIP,0;EIO,*,3");
  auto back = FileFaults::from_environment_value(value);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->to_environment_value(), value);
  EXPECT_EQ(FileFaults::from_environment_value("enospc")->to_environment_value(), "ENOSPC,*,0");
  EXPECT_EQ(FileFaults::from_environment_value("EIO,A.ZIP")->to_environment_value(), "EIO,A.ZIP,0");
}

TEST(FileFaults, MalformedEnvironmentValueIsRefused) {
  // B and 3x fail as counts, and a lone semicolon gives two empty rules without an error name.
  for (const char* bad : {"EFULL", "ENOSPC,A,B", "ENOSPC,A,-1", "EIO,A,1,2", ";", "ENOSPC,A,3x"})
    EXPECT_FALSE(FileFaults::from_environment_value(bad)) << bad;
}

}  // namespace
}  // namespace tarsel::platform
