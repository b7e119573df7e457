#include "services/screen/alternate_file.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// Put in place once the listing is written: the file there is whole, with
// its end byte, and later line output still reaches it, put in place again
// at the close; nothing is left beside it.
TEST(AlternateFile, PutInPlaceHoldsTheFileWholeAndLaterOutputStillReachesIt) {
  const testing::TempDir dir;
  AlternateFile file;
  ASSERT_TRUE(file.open_host(dir / "TYPELIST.TXT").ok());
  ASSERT_TRUE(file.write("listing").ok());
  ASSERT_TRUE(file.put_in_place().ok());
  EXPECT_TRUE(file.is_open());
  EXPECT_EQ(dir.read("TYPELIST.TXT"), "listing\x1a");
  ASSERT_TRUE(file.write(" and more").ok());
  EXPECT_EQ(dir.read("TYPELIST.TXT"), "listing\x1a") << "whole until the close";
  ASSERT_TRUE(file.write(" lines").ok());
  ASSERT_TRUE(file.close().ok());
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(dir.read("TYPELIST.TXT"), "listing and more lines\x1a");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);

  // Put in place and closed with nothing written since: complete as it was.
  ASSERT_TRUE(file.open_host(dir / "TYPELIST.TXT").ok());
  ASSERT_TRUE(file.write("second").ok());
  ASSERT_TRUE(file.put_in_place().ok());
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(dir.read("TYPELIST.TXT"), "second\x1a");
  EXPECT_FALSE(file.dropped());
}

}  // namespace
}  // namespace tarsel::screen
