// End to end on a real terminal: the tarsel program runs in a tmux pane of
// 80x25 on the demo disc written by tarsel-demo; a product found by its
// library file name is viewed (V: unpacked by the real unzip through the
// child command runner, listed, one file shown) and copied (C: through the
// command processor), and the next start proposes both answers. Skipped
// when tmux, the program or the demo generator is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"
#include "util/ascii.h"
#include "tests/support/command_output.h"

namespace tarsel::archive {
namespace {

namespace fs = std::filesystem;

fs::path built(const char* relative) { return testing::built_program(relative); }

constexpr const char* kMenuPrompt = "Enter selection:";
constexpr const char* kRecordKeys = "N,PgDn,CR-Next";

std::string first_line_of_member(const fs::path& zip, const std::string& member) {
  const std::string command =
      "unzip -p " + testing::shell_quoted(zip.string()) + " " + testing::shell_quoted(member);
  const std::string out = testing::command_output(command);
  return out.substr(0, out.find_first_of("\r\n"));
}

// A directory with a short path, so that its subdirectories fit the
// 30 columns of the location prompts.
class ShortTempDir {
 public:
  ShortTempDir() {
    std::string pattern = "/tmp/taXXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ShortTempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ShortTempDir(const ShortTempDir&) = delete;
  ShortTempDir& operator=(const ShortTempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

class ArchiveTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(built("app/tarsel"))) GTEST_SKIP() << "the tarsel program is not built";
    if (!fs::exists(built("tools/demo/tarsel-demo"))) GTEST_SKIP() << "the demo generator is not built";
    ASSERT_FALSE(dir.path().empty());
    const std::string demo = testing::shell_quoted(built("tools/demo/tarsel-demo").string()) + " --out " +
                             testing::shell_quoted(dir.path().string()) + " --program " +
                             testing::shell_quoted(built("app/tarsel").string()) +
                             " --products 20 >/dev/null";
    ASSERT_EQ(std::system(demo.c_str()), 0) << demo;
    // The first archive of the disc, by name; its product's CATNAME is the base name.
    for (const auto& e : fs::directory_iterator(dir / "ARCHIVES"))
      if (archive.empty() || e.path() < archive) archive = e.path();
    ASSERT_FALSE(archive.empty());
    catname = archive.stem().string();
    start();
  }
  void TearDown() override {
    if (!pane) return;
    pane->keys("Escape");
    ASSERT_TRUE(pane->shows(kMenuPrompt)) << pane->pane();
    pane->keys("R");
    EXPECT_TRUE(pane->ended()) << pane->pane();
  }

  void start() {
    pane.reset();
    pane = std::make_unique<testing::TmuxPane>(dir / "CAT", "./tarsel");
    ASSERT_TRUE(pane->shows(kMenuPrompt)) << pane->pane();
  }
  // Main-menu choice 4: the record screen on the product of `catname`.
  void open_product() {
    pane->keys("4");
    ASSERT_TRUE(pane->shows("library name")) << pane->pane();
    pane->keys(catname + " Enter");
    ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
    ASSERT_TRUE(pane->shows("Filename " + catname + ".zip")) << pane->pane();
  }
  // Host paths as a Linux user types them, in lower case: the program keeps
  // them upper-cased and finds them through its case-insensitive drives.
  std::string typed(const fs::path& p) const { return util::lower_ascii(p.string()); }

  ShortTempDir dir;
  fs::path archive;
  std::string catname;
  std::unique_ptr<testing::TmuxPane> pane;
};

TEST_F(ArchiveTmuxTest, ViewUnpacksListsAndShowsAFileThenEmptiesTheWorkDirectory) {
  open_product();
  pane->keys("V");
  ASSERT_TRUE(pane->shows("Where is " + catname + ".ZIP located? A:")) << pane->pane();
  pane->keys(typed(dir / "ARCHIVES") + " Enter");
  ASSERT_TRUE(pane->shows("Highlight file with cursor control")) << pane->pane();
  EXPECT_NE(pane->row(2).find("Filename    File Size     Date"), std::string::npos) << pane->pane();

  // The first list line: name, size and date in 30 columns from column 2.
  const std::string line = pane->row(4);
  const auto bar = line.find("\u2551");  // the frame's left edge, three bytes of UTF-8
  ASSERT_NE(bar, std::string::npos) << pane->pane();
  const std::string name(util::trim(line.substr(bar + 3 + 1, 12)));
  ASSERT_FALSE(name.empty()) << pane->pane();
  const std::string first_line = first_line_of_member(archive, name);
  ASSERT_FALSE(first_line.empty()) << name;

  pane->keys("Enter");
  ASSERT_TRUE(pane->shows("Press <Esc> to quit reading, <PgUp><PgDn> to move.")) << pane->pane();
  EXPECT_EQ(pane->row(0).rfind(first_line, 0), 0u) << pane->pane();
  pane->keys("Escape");
  ASSERT_TRUE(pane->shows("Highlight file with cursor control")) << pane->pane();
  EXPECT_EQ(pane->row(4), line) << "back on the same list line\n" << pane->pane();

  pane->keys("Escape");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  ASSERT_TRUE(fs::is_directory(dir / "CAT" / "$.TMP"));
  EXPECT_TRUE(fs::is_empty(dir / "CAT" / "$.TMP"));
  const std::string saved = testing::read_file(dir / "CAT" / "DEFAULT.MEM");
  EXPECT_NE(saved.find(util::upper_ascii((dir / "ARCHIVES").string()) + '\0'), std::string::npos);
}

TEST_F(ArchiveTmuxTest, CopyGoesThroughTheCommandProcessorAndTheNextStartProposesBothAnswers) {
  const fs::path floppy = dir / "FLOPPY";
  fs::create_directories(floppy);
  open_product();
  pane->keys("C");
  ASSERT_TRUE(pane->shows("Where is " + catname + ".ZIP located? A:")) << pane->pane();
  pane->keys(typed(dir / "ARCHIVES") + " Enter");
  ASSERT_TRUE(pane->shows("Where should " + catname + ".ZIP be copied? A:")) << pane->pane();
  pane->keys(typed(floppy) + " Enter");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  ASSERT_TRUE(fs::exists(floppy / (catname + ".ZIP"))) << pane->pane();
  EXPECT_EQ(testing::read_file(floppy / (catname + ".ZIP")), testing::read_file(archive));

  pane->keys("Escape");
  ASSERT_TRUE(pane->shows(kMenuPrompt)) << pane->pane();
  pane->keys("R");
  ASSERT_TRUE(pane->ended()) << pane->pane();
  start();
  open_product();
  pane->keys("C");
  ASSERT_TRUE(pane->shows("Where is " + catname + ".ZIP located? " + util::upper_ascii((dir / "ARCHIVES").string())))
      << pane->pane();
  pane->keys("Enter");
  ASSERT_TRUE(pane->shows("Where should " + catname + ".ZIP be copied? " + util::upper_ascii(floppy.string())))
      << pane->pane();
  pane->keys("Enter");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
}

TEST_F(ArchiveTmuxTest, AFailedCopyShowsTheCommandProcessorsMessageOverTheScreenUntilAKey) {
  const fs::path empty = dir / "EMPTY";
  fs::create_directories(empty);
  fs::create_directories(dir / "FLOPPY");
  open_product();
  pane->keys("C");
  ASSERT_TRUE(pane->shows("Where is " + catname + ".ZIP located? A:")) << pane->pane();
  pane->keys(typed(empty) + " Enter");
  ASSERT_TRUE(pane->shows("be copied? A:")) << pane->pane();
  pane->keys(typed(dir / "FLOPPY") + " Enter");
  ASSERT_TRUE(pane->shows("File not found - ")) << pane->pane();
  EXPECT_TRUE(pane->shows("0 file(s) copied")) << pane->pane();
  EXPECT_NE(pane->pane().find("be copied?"), std::string::npos) << "over the program's screen\n"
                                                                << pane->pane();
  EXPECT_EQ(pane->format("#{alternate_on}"), "1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pane->pane().find(kRecordKeys), std::string::npos) << "kept until a key is pressed";
  pane->keys("x");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  EXPECT_EQ(pane->pane().find("File not found"), std::string::npos) << pane->pane();
}

}  // namespace
}  // namespace tarsel::archive
