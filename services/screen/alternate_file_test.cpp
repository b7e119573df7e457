#include "services/screen/alternate_file.h"

#include <gtest/gtest.h>

#include "tests/support/planted_names.h"
#include "tests/support/temp_dir.h"

namespace tarsel::screen {
namespace {

// A report name that a disc planted as a link (to ~/.bashrc, to /dev/tty),
// a second name of another file or a FIFO: the report takes the name, and
// nothing is written through it.
TEST(AlternateFile, PlantedNameIsReplacedNeverWrittenThrough) {
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    const testing::TempDir dir, outside;
    testing::plant(kind, dir / "TYPELIST.TXT", outside / "VICTIM");
    AlternateFile file;
    ASSERT_TRUE(file.open_host(dir / "TYPELIST.TXT").ok());
    ASSERT_TRUE(file.write("\x1b]0;title\x07 report line").ok());
    ASSERT_TRUE(file.close().ok());
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "VICTIM"));
    EXPECT_TRUE(testing::own_plain_file(dir / "TYPELIST.TXT"));
    EXPECT_EQ(dir.read("TYPELIST.TXT"), "\x1b]0;title\x07 report line\x1a");
  }
}

}  // namespace
}  // namespace tarsel::screen
