// The swap file at a name where a disc or an earlier archive left a link,
// a FIFO or a second name of another file: the swap file takes the name,
// and no image of the application's memory is written through it.
#include <gtest/gtest.h>

#include "runner/runner_fixture.h"
#include "runner/swap_file.h"
#include "tests/support/planted_names.h"

namespace tarsel::runner {
namespace {

using SwapFileLinks = RunnerFixture;

TEST_F(SwapFileLinks, PlantedSwapNameIsNeverWrittenThrough) {
  std::filesystem::create_directories(dir / "SWAPS");
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    const testing::TempDir outside;
    boot();
    testing::plant(kind, dir / "SWAPS" / "SWAP.$$$", outside / "VICTIM");
    // A name that exists is refused (code 16); one that does not, as a
    // dangling link seems, is created.
    const int rc = call("C:\\SWAPS\\SWAP.$$$", 64, "x");
    EXPECT_TRUE(rc == 0 || rc == kSwapFileExists) << rc;
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "VICTIM"));
  }
}

}  // namespace
}  // namespace tarsel::runner
