/*
 * Runs whole command lines against a real temporary directory that serves as drive D:, then checks
 * both the text written and the files left behind. The fixture builds a fresh processor for each
 * test, and within a test its state carries over from line to line, which the directory tests
 * depend on. Output and error text land in one stream, so expected strings hold both. The last two
 * tests repeat their steps for each kind of planted name, with the victim in a directory outside
 * the drive.
 */
#include "tools/command/command_processor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/planted_names.h"
#include "tests/support/drive_d.h"
#include "tests/support/temp_dir.h"

namespace tarsel::command {
namespace {

namespace fs = std::filesystem;

// A processor whose drive D: is a temporary directory, current there.
struct ProcessorTest : ::testing::Test {
  testing::TempDir dir;
  // Must stay declared after `dir`: members are initialized in declaration order, and make_state()
  // reads the directory's path.
  CommandProcessor processor{make_state()};

  ShellState make_state() {
    const platform::Drives drives = testing::drive_d_at(dir.path());
    return ShellState{drives, platform::Printer{}, {"PATH=/usr/bin:/bin"}, "/usr/bin:/bin", "", false, 0};
  }

  // Runs a line with `input` as standard input; gives what it wrote.
  std::string run(std::string_view line, std::string_view input = "") {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    // The processor reads from the stream's current position, which is the end after the write.
    std::rewind(in);
    processor.run_line(line, in, out, out);
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    std::fclose(in);
    std::fclose(out);
    return text;
  }
};

TEST_F(ProcessorTest, CopyToAFileAndIntoADirectory) {
  dir.write("SRC.ZIP", "archive bytes");
  fs::create_directory(dir / "OUT");
  EXPECT_EQ(run("copy d:\\src.zip D:\\COPY.ZIP"), "        1 file(s) copied\n");
  EXPECT_EQ(dir.read("COPY.ZIP"), "archive bytes");
  // The target is a directory typed in another case, so the copy keeps the source's name inside
  // it.
  EXPECT_EQ(run("copy SRC.ZIP out"), "        1 file(s) copied\n");
  EXPECT_EQ(dir.read("OUT/SRC.ZIP"), "archive bytes");
}

TEST_F(ProcessorTest, CopyOfAMissingFileSaysFileNotFound) {
  EXPECT_EQ(run("copy a:\\games1.zip b.zip"), "File not found - A:\\GAMES1.ZIP\n        0 file(s) copied\n");
}

TEST_F(ProcessorTest, CopyOntoItselfKeepsTheFile) {
  dir.write("NAME.ZIP", "keep me");
  // The two spellings differ in case but name one file, so comparing the typed text would not
  // notice it.
  EXPECT_EQ(run("copy D:\\NAME.ZIP D:\\name.zip"),
            "File cannot be copied onto itself\n        0 file(s) copied\n");
  EXPECT_EQ(dir.read("NAME.ZIP"), "keep me");
}

TEST_F(ProcessorTest, DelEverythingAsksAndDeletesOnlyRegularFiles) {
  fs::create_directory(dir / "$.TMP");
  fs::create_directory(dir / "$.TMP" / "SUB");
  dir.write("$.TMP/A.TXT", "a");
  dir.write("$.TMP/B.DAT", "b");
  dir.write("KEEP.TXT", "k");
  fs::create_symlink(dir / "KEEP.TXT", dir / "$.TMP" / "LINK.TXT");
  EXPECT_EQ(run("del $.tmp\\*.*", "n\n"), "Are you sure (Y/N)?\n");
  EXPECT_TRUE(fs::exists(dir / "$.TMP" / "A.TXT"));
  // The first stage supplies the answer through the pipe, and ">nul" takes the question, so
  // nothing is left to print.
  EXPECT_EQ(run("echo y|del $.tmp\\*.* >nul"), "");
  EXPECT_FALSE(fs::exists(dir / "$.TMP" / "A.TXT"));
  EXPECT_FALSE(fs::exists(dir / "$.TMP" / "B.DAT"));
  // "*.*" covers these names too, yet the directory and the link stay, and so does the file the
  // link points to.
  EXPECT_TRUE(fs::is_directory(dir / "$.TMP" / "SUB"));
  EXPECT_TRUE(fs::is_symlink(dir / "$.TMP" / "LINK.TXT"));
  EXPECT_EQ(dir.read("KEEP.TXT"), "k");
}

TEST_F(ProcessorTest, DelWithAPatternDeletesOnlyMatches) {
  dir.write("A.TXT", "a");
  dir.write("B.DAT", "b");
  EXPECT_EQ(run("del *.txt"), "");
  EXPECT_FALSE(fs::exists(dir / "A.TXT"));
  EXPECT_TRUE(fs::exists(dir / "B.DAT"));
  EXPECT_EQ(run("del *.txt"), "File not found\n");
}

TEST_F(ProcessorTest, RedirectionsWriteAppendAndRead) {
  run("echo one >LOG.TXT");
  // The other case must reach the same file: a second file would leave LOG.TXT with "one" alone.
  run("echo two >>log.txt");
  EXPECT_EQ(dir.read("LOG.TXT"), "one\ntwo\n");
  dir.write("ANSWER", "y\n");
  dir.write("X.TMP", "x");
  // Were "answer" not matched to ANSWER, the line would stop with "File not found" and X.TMP would
  // remain.
  EXPECT_EQ(run("del *.tmp <answer"), "");
  EXPECT_FALSE(fs::exists(dir / "X.TMP"));
}

TEST_F(ProcessorTest, CdChangesTheDirectoryThatOtherCommandsSee) {
  fs::create_directory(dir / "WORK");
  run("cd work");
  EXPECT_EQ(processor.prompt(), "D:\\WORK>");
  run("echo hi >F.TXT");
  EXPECT_EQ(dir.read("WORK/F.TXT"), "hi\n");
  // Without a blank the parser delivers "cd.." as a single word, so the built-in has to recognize
  // that form itself.
  run("cd..");
  EXPECT_EQ(processor.prompt(), "D:\\>");
  EXPECT_EQ(run("cd nowhere"), "Invalid directory\n");
}

TEST_F(ProcessorTest, UnknownProgramAndPrinterWithoutPrinter) {
  // A name with a directory part that is not unzip is never looked up on the host's PATH.
  EXPECT_EQ(run("\\NO\\SUCH"), "Bad command or file name\n");
  // The stage's own output goes to the printer; the message appears because run() passes the same
  // stream for errors.
  EXPECT_EQ(run("echo x >prn"), "Not ready error writing device PRN\n");
}

TEST_F(ProcessorTest, UnzipInAProgramDirectoryWithoutOneUsesTheHostUnzip) {
  dir.write("A.TXT", "packed");
  // Needs the host's zip. The cd makes the archive store the bare name A.TXT, and the assertion
  // ends the test if packing fails.
  ASSERT_EQ(std::system(("cd " + dir.path().string() + " && zip -q GAMES1.ZIP A.TXT").c_str()), 0);
  fs::remove(dir / "A.TXT");
  fs::create_directory(dir / "$.TMP");
  run("cd $.tmp");
  // No \CAT directory exists here; the name unzip alone selects the host's program. "-o" is moved
  // ahead of the archive, and the files land in $.TMP because the program starts in the drive's
  // current directory.
  run("\\CAT\\unzip D:\\GAMES1.ZIP -o >nul");
  EXPECT_EQ(dir.read("$.TMP/A.TXT"), "packed");
}

TEST_F(ProcessorTest, ExitEndsTheLine) {
  run("exit");
  EXPECT_TRUE(processor.state().exit_requested);
}

// The copy's temporary file and its target in a directory where a disc
// or an earlier archive left links: nothing is written through them.
TEST_F(ProcessorTest, CopyNeverWritesThroughAPlantedTemporaryOrTarget) {
  dir.write("SRC.ZIP", "archive bytes");
  fs::create_directory(dir / "OUT");
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    const testing::TempDir outside;
    // Clears the previous round's target, so the first copy creates it anew; removing a missing
    // file is no error.
    fs::remove(dir / "OUT" / "SRC.ZIP");
    testing::plant(kind, dir / "OUT" / ".SRC.ZIP.copy", outside / "TEMP-VICTIM");
    EXPECT_EQ(run("copy SRC.ZIP OUT"), "        1 file(s) copied\n");
    // The first copy met a planted temporary name; this one meets a planted target.
    testing::plant(kind, dir / "OUT" / "SRC.ZIP", outside / "TARGET-VICTIM");
    EXPECT_EQ(run("copy SRC.ZIP OUT\\SRC.ZIP"), "        1 file(s) copied\n");
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "TEMP-VICTIM"));
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "TARGET-VICTIM"));
    EXPECT_TRUE(testing::own_plain_file(dir / "OUT" / "SRC.ZIP"));
    EXPECT_EQ(dir.read("OUT/SRC.ZIP"), "archive bytes");
    fs::remove(dir / "OUT" / ".SRC.ZIP.copy");
  }
}

// An output redirection into a name where a link, a FIFO or a second name
// of another file stands: ">" replaces it as a name, ">>" is refused.
TEST_F(ProcessorTest, RedirectionNeverWritesThroughAPlantedName) {
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    const testing::TempDir outside;
    testing::plant(kind, dir / "OUT.TXT", outside / "VICTIM");
    EXPECT_EQ(run("echo new >OUT.TXT"), "");
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "VICTIM"));
    EXPECT_TRUE(testing::own_plain_file(dir / "OUT.TXT"));
    EXPECT_EQ(dir.read("OUT.TXT"), "new\n");
    // Planted again because ">" has just replaced the name with a plain file, to which ">>" would
    // append.
    testing::plant(kind, dir / "OUT.TXT", outside / "VICTIM");
    EXPECT_EQ(run("echo more >>OUT.TXT"), "File creation error\n");
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "VICTIM"));
  }
  // With the planted name gone, the first ">>" has to create the file and the second to extend it.
  fs::remove(dir / "OUT.TXT");
  EXPECT_EQ(run("echo one >>OUT.TXT"), "");
  EXPECT_EQ(run("echo two >>OUT.TXT"), "");
  EXPECT_EQ(dir.read("OUT.TXT"), "one\ntwo\n");
}

}  // namespace
}  // namespace tarsel::command
