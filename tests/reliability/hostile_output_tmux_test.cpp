// Texts of a hostile disc on the two programs' ways out that are not the
// screen: the line tarsel leaves on standard error, and tarsel-convert's
// standard error, damage report and CSV on a terminal. A terminal shows
// their control bytes as \x1b and the like and never acts on them; a file
// gets the bytes as they are. The pane's raw output is recorded through
// tmux. The programs run as an ordinary user (tests/support/unprivileged.h).
// Skipped when tmux or the programs are missing.
#include <gtest/gtest.h>

#include <memory>

#include "services/tables/table_writer.h"
#include "tests/support/built_programs.h"
#include "tests/support/foreign_table.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/unprivileged.h"
#include "tools/generator/product.h"

namespace tarsel::reliability {
namespace {

namespace fs = std::filesystem;

// Ten bytes, a whole field name: sets the terminal's title to X, then
// hides everything printed after it.
const std::string kTitleAndConceal = "\x1b]2;X\x07\x1b[8m";
const std::string kTitleAndConcealShown = "\\x1b]2;X\\x07\\x1b[8m";

// Renames the field `from` of a table file's header to `to` (at most ten bytes).
void rename_field(const fs::path& dbf, const std::string& from, const std::string& to) {
  std::string bytes = testing::read_file(dbf);
  const std::size_t at = bytes.find(from + std::string(1, '\0'));
  ASSERT_NE(at, std::string::npos) << from;
  std::string name = to;
  name.resize(11, '\0');
  bytes.replace(at, 11, name);
  testing::write_file(dbf, bytes);
}

class HostileOutputTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (testing::running_as_root() && !testing::setpriv_available()) GTEST_SKIP() << "setpriv is missing";
    for (const char* program : {"app/tarsel", "tools/convert/tarsel-convert"})
      if (!fs::exists(testing::built_program(program))) GTEST_SKIP() << program << " is not built";
  }
  // Runs `command` as the program's user in a wide pane on a UTF-8
  // terminal and waits for its end.
  void run(const std::string& command) {
    testing::hand_to_program_user(dir.path());
    pane = std::make_unique<testing::TmuxPane>(dir.path(), testing::as_program_user() + "env LANG=C.UTF-8 " + command,
                                               200, 25);
    pane->record_output(dir / "raw-output");
    ASSERT_TRUE(pane->ended(20000)) << pane->pane();
  }
  // `own_clears`: the program clears the screen itself (tarsel does).
  void expect_nothing_acted_on(bool own_clears) const {
    const std::string raw = testing::read_file(dir / "raw-output");
    EXPECT_EQ(raw.find("\x1b]2;X"), std::string::npos) << "a title sequence reached the terminal";
    EXPECT_EQ(raw.find("\x1b[8m"), std::string::npos) << "a conceal sequence reached the terminal";
    if (!own_clears) {
      EXPECT_EQ(raw.find("\x1b[2J"), std::string::npos) << "a clear-screen sequence reached the terminal";
    }
    EXPECT_EQ(raw.find("\xc2\x9b"), std::string::npos) << "an 8-bit control reached the terminal";
    EXPECT_NE(pane->format("#{pane_title}"), "X");
  }

  testing::TempDir dir;
  std::unique_ptr<testing::TmuxPane> pane;
};

// A merge batch whose number is too large for its field, a field named with
// a title and a conceal sequence: the start ends, and the line it leaves on
// standard error names the field with its control bytes shown.
TEST_F(HostileOutputTmuxTest, TarselsLastLineOnStandardErrorShowsTheFieldNamesControlBytes) {
  const fs::path cat = dir / "CAT";
  fs::create_directories(cat);
  testing::write_small_catalogue(cat, {{.name = "Alpha", .catname = "ALPHA"}});
  std::vector<tables::DbfField> wide = generator::catalogue_fields();
  for (tables::DbfField& f : wide)
    if (std::string(f.name) == "DISKNUM") f.length = 6;
  tables::TableWriter batch;
  ASSERT_TRUE(batch.create(cat / "MORERECS.DBF", wide).ok());
  generator::set_product(batch, {.name = "Too large", .catname = "LARGE"});
  batch.set("DISKNUM", tables::Value::number(123456, 6, 0));
  batch.add_record();
  ASSERT_TRUE(batch.finish().ok());
  rename_field(cat / "TARSEL.DBF", "DISKNUM", kTitleAndConceal);
  rename_field(cat / "MORERECS.DBF", "DISKNUM", kTitleAndConceal);
  fs::create_symlink(testing::built_program("app/tarsel"), cat / "tarsel");

  run("sh -c 'cd CAT && ./tarsel; ./tarsel 2>err.txt; echo AFTER'");
  EXPECT_TRUE(pane->shows("AFTER")) << "the shell's output is not hidden: " << pane->pane();
  EXPECT_TRUE(pane->shows("MORERECS record 1, " + kTitleAndConcealShown)) << pane->pane();
  expect_nothing_acted_on(true);
  // A directory name and an option word with control bytes, named on standard error.
  const fs::path odd = dir / ("ODD" + kTitleAndConceal);
  fs::create_directories(odd);
  run("sh -c 'cd \"$(printf \"ODD\\033]2;X\\007\\033[8m\")\" && " +
      testing::shell_quoted(testing::built_program("app/tarsel").string()) + "; " +
      testing::shell_quoted(testing::built_program("app/tarsel").string()) +
      " \"$(printf \"%s\\033[8m\" -)\"; echo AFTER'");
  EXPECT_TRUE(pane->shows("TARSEL.DBF not found in " + odd.string().substr(0, odd.string().size() - 10) +
                          kTitleAndConcealShown))
      << pane->pane();
  EXPECT_TRUE(pane->shows("tarsel: unknown option -\\x1b[8m")) << pane->pane();
  EXPECT_TRUE(pane->shows("AFTER")) << pane->pane();
  expect_nothing_acted_on(true);

  const std::string err = testing::read_file(cat / "err.txt");
  EXPECT_NE(err.find("field numeric overflow: MORERECS record 1, " + kTitleAndConcealShown + "\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos);
}

// A table whose field names and texts hold escape sequences and an 8-bit
// control (ISO-8859-1 byte 9Bh is CSI): its CSV on the terminal, its damage
// report and a message naming a table file shown; the CSV into a file byte
// for byte.
TEST_F(HostileOutputTmuxTest, TheConvertersTerminalOutputShowsControlBytesAndItsFilesKeepThem) {
  testing::ForeignTable t;
  t.fields = {tables::DbfField{kTitleAndConceal, 'C', 12, 0, 0}, tables::DbfField{"N\x1b[2J", 'N', 4, 0, 0}};
  t.records = {" \x1b[2Jclear\x9b" "2J  12", " fine          zz"};
  testing::write_file(dir / "H.DBF", testing::foreign_table_bytes(t));
  const std::string convert = testing::shell_quoted(testing::built_program("tools/convert/tarsel-convert").string());

  run("sh -c '" + convert + " H.DBF --csv --encoding ISO-8859-1; " + convert + " H.DBF --check; " + convert +
      " H.DBF --csv --encoding ISO-8859-1 -o out.csv; " + convert + " \"$(printf \"NO\\033[8m.DBF\")\" --csv; " +
      "echo AFTER'");
  EXPECT_TRUE(pane->shows("AFTER")) << pane->pane();
  EXPECT_TRUE(pane->shows("\\x1b]2;X\\x07\\x1b[8M,N\\x1b[2J,_deleted")) << pane->pane();  // names in upper case
  EXPECT_TRUE(pane->shows("\\x1b[2Jclear\\xc2\\x9b2J,12,false")) << pane->pane();
  EXPECT_TRUE(pane->shows("record 2, field N\\x1b[2J: number not in dBASE form")) << pane->pane();
  EXPECT_TRUE(pane->shows("H.DBF: damaged, 1 problem")) << pane->pane();
  EXPECT_TRUE(pane->shows("NO\\x1b[8m.DBF")) << pane->pane();
  expect_nothing_acted_on(false);
  const std::string csv = testing::read_file(dir / "out.csv");
  EXPECT_NE(csv.find("\x1b]2;X\x07\x1b[8M,N\x1b[2J,_deleted\r\n\x1b[2Jclear\xc2\x9b" "2J,12,false\r\n"),
            std::string::npos)
      << "a file gets the bytes as they are";
}

}  // namespace
}  // namespace tarsel::reliability
