// Random hostile archives through the whole program: links to files and
// directories outside (absolute and climbing), trees deeper than a path
// can be shown, directories and files without permissions, names with
// control bytes, 8-bit controls, blanks, leading dashes and dots. Each
// archive is viewed, its files are listed, shown and printed, and the work
// directory is emptied. Nothing outside the work directory changes, nothing
// of a file outside is printed, and the work directory is empty after
// every view. Seeded, so every run tries the same archives; the sanitizer
// build runs it under AddressSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "tests/reliability/reliability_world.h"
#include "tests/support/test_zip.h"

namespace tarsel::reliability {
namespace {

constexpr int kArchives = 16;
constexpr unsigned kSeed = 15;
constexpr const char* kSecret = "secret words of a file outside";

class HostileArchives {
 public:
  HostileArchives(const World& world, unsigned seed) : world_(world), rng_(seed) {}

  std::vector<testing::ZipEntry> next() {
    std::vector<testing::ZipEntry> out;
    const int count = pick(1, 14);
    for (int i = 0; i < count; ++i) {
      switch (pick(0, 5)) {
        case 0:
        case 1:
          out.push_back(testing::zip_file(name(), content(), mode({0644, 0, 0200, 0400, 0755, 04755})));
          break;
        case 2:
          out.push_back(testing::zip_directory(name(), mode({0, 0755, 0500, 0300, 0100})));
          break;
        case 3:
          out.push_back(testing::zip_link(name(), link_target()));
          break;
        case 4:
          out.push_back(testing::zip_file(deep_name(), content()));
          break;
        default: {
          // A link, then a file written through its name.
          const std::string link = name();
          out.push_back(testing::zip_link(link, link_target()));
          out.push_back(testing::zip_file(link + "/THROUGH.TXT", "through\r\n"));
        }
      }
    }
    return out;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  unsigned mode(std::initializer_list<unsigned> modes) { return *(modes.begin() + pick(0, static_cast<int>(modes.size()) - 1)); }

  std::string name() {
    static const char* const kPieces[] = {
        "A.TXT", "README", "x y", "-o", "..", "...", "\x1b[2J", "\x1b]0;OWNED\x07", "\xc2\x9b" "31337m",
        "\xc2\x9d" "0;OWNED", "\xc3\x84\xc3\x96", "a\\b", "CON", "$.TMP", "$.tmp", "deleteme.!!!",
        "NAME.NTX.tmp1", "DEFAULT.MEM", ".hidden", "*", "?", "%PATH%", "&del x", "|", ">nul"};
    std::string out;
    const int parts = pick(1, 3);
    for (int i = 0; i < parts; ++i) {
      if (i) out += pick(0, 3) == 0 ? "/" : "";
      out += kPieces[pick(0, static_cast<int>(std::size(kPieces)) - 1)];
    }
    if (pick(0, 6) == 0) out += std::string(static_cast<std::size_t>(pick(60, 200)), 'L');
    return out;
  }
  std::string deep_name() {
    std::string out;
    const int depth = pick(5, 24);
    for (int i = 0; i < depth; ++i) out += std::string(static_cast<std::size_t>(pick(1, 120)), 'd') + "/";
    return out + "BOTTOM.TXT";
  }
  std::string content() {
    std::string out(static_cast<std::size_t>(pick(0, 3000)), ' ');
    for (char& c : out) c = static_cast<char>(pick(0, 255));
    return out;
  }
  std::string link_target() {
    const std::string outside = (world_.root() / "OUTSIDE").string();
    const std::string kTargets[] = {"/etc/passwd", outside, outside + "/SECRET.TXT", "../../OUTSIDE",
                                    "../../OUTSIDE/SECRET.TXT", "..", ".", "/", "/nonexistent/x",
                                    "../DEFAULT.MEM", "../TARSEL.DBF", "$.TMP"};
    return kTargets[pick(0, static_cast<int>(std::size(kTargets)) - 1)];
  }

  const World& world_;
  std::mt19937 rng_;
};

TEST(HostileArchivesTest, RandomHostileArchivesChangeShowAndPrintNothingOutsideTheWorkDirectory) {
  World world;
  testing::copy_fixture_catalogue(world.cat(), false);
  fs::create_directories(world.root() / "OUTSIDE");
  testing::write_file(world.root() / "OUTSIDE" / "SECRET.TXT", kSecret);
  ProgramRun first = world.run_program("");  // builds the indexes
  ASSERT_EQ(first.end, ProgramRun::End::kKeysRanOut);
  const std::vector<std::string> written_by_design = {"CAT/$.TMP", "CAT/DEFAULT.MEM", "printer.out", "ZIPS/",
                                                      "staging"};
  const auto before = digest_tree(world.root(), written_by_design);
  HostileArchives archives(world, kSeed);
  std::mt19937 keys_rng(kSeed);
  for (int n = 0; n < kArchives; ++n) {
    SCOPED_TRACE("archive " + std::to_string(n));
    testing::write_zip_entries(world.zips() / "PRINTER.ZIP", archives.next(), world.root() / "staging");
    ProgramRun run = world.make_run();
    // Choice 4, the product PRINTER, V, the archives in C:\ZIPS; then in
    // the list: view (Enter, Esc), print (P) and move, then leave.
    run.terminal->type("4PRINTER\rVC:\\ZIPS\r");
    for (int k = std::uniform_int_distribution<int>(1, 8)(keys_rng); k > 0; --k) {
      switch (std::uniform_int_distribution<int>(0, 2)(keys_rng)) {
        case 0:
          run.terminal->type("\r\x1b");
          break;
        case 1:
          run.terminal->type("P");
          break;
        default:
          run.terminal->press_scan(80);
      }
    }
    run.terminal->type("\x1b\x1b");
    alarm(60);  // a run that hangs ends the test run here
    World::run(run);
    alarm(0);
    // The keys run out, or the last Esc reached the main menu and ended the
    // program the ordinary way.
    EXPECT_TRUE(run.end == ProgramRun::End::kKeysRanOut ||
                (run.end == ProgramRun::End::kProgramExit && run.exit_code == 0))
        << run.exit_message;
    EXPECT_EQ(digest_tree(world.root(), written_by_design), before);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(world.cat() / "$.TMP")));
    EXPECT_TRUE(fs::is_empty(world.cat() / "$.TMP")) << "the view empties the work directory";
    const std::string printed =
        fs::exists(world.printer_file()) ? testing::read_file(world.printer_file()) : std::string();
    EXPECT_EQ(printed.find("root:"), std::string::npos);
    EXPECT_EQ(printed.find(kSecret), std::string::npos);
  }
}

}  // namespace
}  // namespace tarsel::reliability
