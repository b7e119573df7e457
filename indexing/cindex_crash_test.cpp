// The index builder cut short by a crash: NAME.NTX, whose presence tells
// the start-up that the index files are there, is put in place only once
// all seven are written.
#include <gtest/gtest.h>

#include <filesystem>

#include "indexing/cindex.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::indexing {
namespace {
namespace fs = std::filesystem;

// Notes which index files are on the disk when the last label is shown,
// that is while the last index is built.
class WatchingTerminal : public platform::HeadlessTerminal {
 public:
  explicit WatchingTerminal(fs::path dir) : dir_(std::move(dir)) {}
  void present(const platform::Cells& cells, platform::CursorState cursor) override {
    HeadlessTerminal::present(cells, cursor);
    std::string row = row_text(5);
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.ends_with("typedefs")) return;
    for (const char* f : {"TYPE.NTX", "NAME.NTX", "VENDOR.NTX", "LIBNAME.NTX", "RELDATE.NTX", "ADDDATE.NTX"})
      if (fs::exists(dir_ / f)) on_disk += std::string(f) + " ";
  }
  std::string on_disk;

 private:
  fs::path dir_;
};

// The first build wrote NAME.NTX second: a crash during any later index
// left NAME.NTX without some of the others, the next start saw NAME.NTX
// and built nothing, and the look-ups on the missing files met open errors.
TEST(CindexCrashTest, ABuildCutShortBeforeItsLastIndexLeavesNoNameIndex) {
  testing::TempDir dir;
  testing::write_small_catalogue(dir.path(), {{.name = "alpha", .catname = "ALP"}, {.name = "beta"}});
  auto ctx = testing::make_test_context(dir.path());
  auto terminal = std::make_unique<WatchingTerminal>(dir.path());
  WatchingTerminal& watch = *terminal;
  ctx->terminal = std::move(terminal);
  ctx->console.attach(ctx->terminal.get());
  testing::open_catalogue(*ctx);
  CINDEX(*ctx);
  EXPECT_EQ(watch.on_disk, "TYPE.NTX VENDOR.NTX LIBNAME.NTX RELDATE.NTX ADDDATE.NTX ");
  for (const char* f :
       {"TYPE.NTX", "NAME.NTX", "VENDOR.NTX", "LIBNAME.NTX", "RELDATE.NTX", "ADDDATE.NTX", "DBTYPES.NTX"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "NAME.NT$"));
  std::string name = ctx->db.field("NAME").as_text();
  EXPECT_EQ(name.erase(name.find_last_not_of(' ') + 1), "alpha");  // NAME.NTX active on its first record
}

}  // namespace
}  // namespace tarsel::indexing
