#include "platform/program_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace tarsel::platform {
namespace {

namespace fs = std::filesystem;

// The process works in `dir` while it lives, so that relative PATH entries
// would name real directories holding the program.
class WorkingIn {
 public:
  explicit WorkingIn(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingIn() { fs::current_path(before_); }
  WorkingIn(const WorkingIn&) = delete;
  WorkingIn& operator=(const WorkingIn&) = delete;

 private:
  fs::path before_;
};

class ProgramSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"first", "second", "plain", "holder/prog"}) fs::create_directories(dir / d);
    for (const char* p : {"prog", "first/prog", "second/prog", "plain/prog"}) {
      testing::write_file(dir / p, "#!/bin/sh\n");
      fs::permissions(dir / p, fs::perms::owner_all);
    }
    fs::permissions(dir / "plain/prog", fs::perms::owner_read | fs::perms::owner_write);
  }
  std::string abs(const char* d) const { return (dir / d).string(); }

  testing::TempDir dir;
};

TEST_F(ProgramSearchTest, OnlyAbsoluteDirectoriesAreSearchedInTheirOrder) {
  const WorkingIn here(dir.path());
  struct Case {
    std::string path;
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {abs("first") + ":" + abs("second"), dir / "first/prog"},
      {abs("second") + ":" + abs("first"), dir / "second/prog"},
      // The current directory holds "prog": an empty entry anywhere, "."
      // and relative entries are passed over.
      {":" + abs("second"), dir / "second/prog"},
      {abs("second") + ":", dir / "second/prog"},
      {"::", std::nullopt},
      {"", std::nullopt},
      {".:" + abs("second"), dir / "second/prog"},
      {"first:./second:../" + dir.path().filename().string(), std::nullopt},
      // The working directory named by its absolute path: passed over too.
      {dir.path().string() + ":" + abs("second"), dir / "second/prog"},
      {dir.path().string(), std::nullopt},
      // Not executable, or a directory of that name: the next one.
      {abs("plain") + ":" + abs("holder") + ":" + abs("first"), dir / "first/prog"},
      {abs("plain"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_on_path("prog", c.path), c.found) << "PATH=" << c.path;
}

TEST_F(ProgramSearchTest, NamesWithADirectoryPartFindNothing) {
  const WorkingIn here(dir.path());
  for (const char* name : {"", "./prog", "first/prog", "/bin/sh"})
    EXPECT_EQ(find_on_path(name, abs("first") + ":/bin"), std::nullopt) << name;
}

TEST_F(ProgramSearchTest, AnUnsetPathSearchesTheSystemDirectories) {
  const auto sh = find_on_path("sh", std::nullopt);
  ASSERT_TRUE(sh);
  EXPECT_TRUE(sh->is_absolute());
  EXPECT_EQ(find_on_path("sh", std::string()), std::nullopt) << "a PATH set empty names no directory";
}

}  // namespace
}  // namespace tarsel::platform
