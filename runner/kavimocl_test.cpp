/*
 * Tests KAVIMOCL from its arguments down to the child's effects. The first group looks at the
 * argument list recorded for each child, which shows how values were sorted by type, cut and
 * trimmed. The second group runs real commands through tarsel-command and checks files, the inner
 * exit code and that no swap file is left. Commands name files by DOS paths, while the checks read
 * the same files through the fixture's host directory.
 */
#include "runner/kavimocl.h"

#include <fcntl.h>
#include <unistd.h>

#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

namespace fs = std::filesystem;
using tables::Value;

class ArgumentTest : public RunnerFixture {};

TEST_F(ArgumentTest, ArgumentsAreToldApartByType) {
  struct Case {
    const char* name;
    std::vector<Value> args;
    std::vector<std::string> child_arguments;
  };
  // A logical value is neither text nor number, so it is passed over and the swap list stays
  // empty. A command of blanks is trimmed to nothing, and the processor then gets no arguments at
  // all, not even "/c".
  const Case kCases[] = {
      {"none", {}, {}},
      {"kilobytes and command", {Value::number(256), Value::text(" \tcopy a b\t ")}, {"/c", "copy a b"}},
      {"list, command, third ignored",
       {Value::text(""), Value::text("echo one"), Value::text("echo two")},
       {"/c", "echo one"}},
      {"list, kilobytes, command",
       {Value::text(""), Value::number(0), Value::text("del x")},
       {"/c", "del x"}},
      {"logical first", {Value::logical(true), Value::number(1), Value::text("echo")}, {"/c", "echo"}},
      {"blank command", {Value::text(""), Value::number(0), Value::text("   ")}, {}},
  };
  for (const auto& c : kCases) {
    // A new boot for each case keeps the count of children at one.
    boot();
    EXPECT_EQ(KAVIMOCL(*ctx, c.args), 0) << c.name;
    ASSERT_EQ(m().children().size(), 1u) << c.name;
    EXPECT_EQ(m().children()[0].arguments, c.child_arguments) << c.name;
  }
}

TEST_F(ArgumentTest, CommandIsCutTo126ThenTrimmedThenTo123InTheTail) {
  boot();
  const std::string command = "echo " + std::string(200, 'A');
  EXPECT_EQ(call("", 0, command), 0);
  ASSERT_EQ(m().children().size(), 1u);
  EXPECT_EQ(m().children()[0].arguments[1], command.substr(0, 123));
  // Blanks at 120..125 are trimmed after the cut to 126.
  const std::string spaced = std::string(120, 'B') + std::string(10, ' ') + "C";
  // The C at index 130 is lost in the cut to 126, which leaves six blanks for the trim. Trimming
  // first would keep them, and the tail would end in three blanks.
  EXPECT_EQ(call("", 0, spaced), 0);
  ASSERT_EQ(m().children().size(), 2u);
  EXPECT_EQ(m().children()[1].arguments[1], std::string(120, 'B'));
}

// Real children through the command processor stand-in.
class StandInTest : public RunnerFixture {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run either, so nothing is booted
    // without the program.
    if (!fs::exists(fs::path(stand_in_directory()) / "tarsel-command")) GTEST_SKIP() << "no tarsel-command";
    use_stand_in();
    boot();
  }
};

TEST_F(StandInTest, CopyRunsAsABuiltInCommand) {
  dir.write("GAMES1.ZIP", "zip bytes");
  fs::create_directory(dir / "FLOPPY");
  EXPECT_EQ(call("", 256, "copy C:\\GAMES1.ZIP C:\\FLOPPY\\GAMES1.ZIP"), 0);
  EXPECT_EQ(dir.read("FLOPPY/GAMES1.ZIP"), "zip bytes");
  EXPECT_EQ(last_inner_exit_code(*ctx), 0xFFFF);
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
  EXPECT_EQ(terminal().suspends(), terminal().resumes());
}

// The piped "y" answers the question del asks before it deletes *.*; without it the child would
// wait for input.
TEST_F(StandInTest, EmptyingTheWorkDirectoryAnswersTheQuestionThroughThePipe) {
  fs::create_directory(dir / "$.TMP");
  dir.write("$.TMP/README.TXT", "r");
  dir.write("$.TMP/PROG.EXE", "p");
  EXPECT_EQ(call("", 0, "echo y|del $.tmp\\*.* >nul"), 0);
  EXPECT_TRUE(fs::is_empty(dir / "$.TMP"));
  EXPECT_EQ(last_inner_exit_code(*ctx), 0xFFFF);
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
}

TEST_F(StandInTest, UnzipUnpacksIntoTheCurrentDirectoryAndItsExitCodeIsKept) {
  dir.write("README.TXT", "inside the archive");
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q GAMES1.ZIP README.TXT").c_str()), 0);
  // With the original gone, the README.TXT read later can only have come out of the archive, and
  // it must land in $.TMP, the current directory.
  fs::remove(dir / "README.TXT");
  fs::create_directory(dir / "$.TMP");
  ASSERT_EQ(ctx->drives.change_directory("$.TMP"), 0);
  EXPECT_EQ(call("", 256, "\\CAT\\unzip C:\\GAMES1.ZIP -o >nul"), 0);
  EXPECT_EQ(dir.read("$.TMP/README.TXT"), "inside the archive");
  EXPECT_EQ(last_inner_exit_code(*ctx), 0);
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
  dir.write("BROKEN.ZIP", "this is not a zip archive");
  // The call still returns 0, because the processor itself ran and ended; unzip's failure shows
  // only in the inner exit code.
  EXPECT_EQ(call("", 256, "\\CAT\\unzip C:\\BROKEN.ZIP -o >nul"), 0);
  EXPECT_EQ(last_inner_exit_code(*ctx), 9);  // Info-ZIP: not a zip file
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
}

TEST_F(StandInTest, ChildsChangeOfDirectoryStays) {
  fs::create_directory(dir / "WORK");
  EXPECT_EQ(call("", 0, "cd work"), 0);
  EXPECT_EQ(ctx->drives.current_directory(), "WORK");
}

TEST_F(StandInTest, CommandCutAt123CharactersStillRuns) {
  // The redirection stands first so that the cut falls within the A's. The head has 18 characters,
  // which leaves 105 of the 200 A's.
  const std::string head = ">C:\\ECHO.TXT echo ";
  EXPECT_EQ(call("", 0, head + std::string(200, 'A')), 0);
  EXPECT_EQ(dir.read("ECHO.TXT"), std::string(123 - head.size(), 'A') + "\n");
}

// Standard input of the test process given to the child for one call.
class StdinFrom {
 public:
  // Descriptor 0 is duplicated before it is replaced, so the destructor can put the old input
  // back.
  explicit StdinFrom(const fs::path& file) : saved_(::dup(0)) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    ::dup2(fd, 0);
    ::close(fd);
  }
  ~StdinFrom() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor twice.
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_;
};

TEST_F(StandInTest, EmptyCommandStartsTheProcessorInteractively) {
  // The "exit" line ends the interactive processor, and with it the call.
  dir.write("KEYS", "echo typed >C:\\TYPED.TXT\nexit\n");
  {
    StdinFrom keys(dir / "KEYS");
    EXPECT_EQ(call("", 0, ""), 0);
  }
  EXPECT_TRUE(m().children().back().arguments.empty());
  EXPECT_EQ(dir.read("TYPED.TXT"), "typed\n");
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarsel::runner
