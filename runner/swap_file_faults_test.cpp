// The runner's swap file on a disk that fails: writing it out ends the
// call with code 12, the file is deleted, and the application goes on (a
// later call on a sound disk runs).
#include <gtest/gtest.h>

#include <cerrno>

#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

struct SwapFaultCase {
  const char* what;
  int error;
  const char* file;  // "*" or the directory the swap file is made in
  long writes_before_failure;
};
constexpr SwapFaultCase kCases[] = {
    {"disk full at the first piece", ENOSPC, "*", 0},
    {"disk full after the first piece", ENOSPC, "*", 1},
    {"I/O error at the first piece", EIO, "*", 0},
    {"I/O error in the swap directory", EIO, "SWAPS", 0},
};

using SwapFileFaults = RunnerFixture;

TEST_F(SwapFileFaults, FailedWriteEndsTheCallWithCode12AndDeletesTheFile) {
  std::filesystem::create_directories(dir / "SWAPS");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    boot();
    ctx->drives.faults().fail_writes(c.error, c.file, c.writes_before_failure);
    // Half a megabyte to give up: more than one 64,512-byte piece.
    EXPECT_EQ(call("C:\\SWAPS", 512, "x"), 12);
    EXPECT_EQ(swap_files(), std::vector<std::string>{});
    ctx->drives.faults().clear();
    EXPECT_EQ(call("C:\\SWAPS", 512, "x"), 0) << "the application is whole and runs the next command";
    EXPECT_EQ(swap_files(), std::vector<std::string>{});
  }
}

TEST_F(SwapFileFaults, FaultsOnOtherFilesLeaveTheSwapFileAlone) {
  boot();
  ctx->drives.faults().fail_writes(ENOSPC, "DEFAULT.MEM");
  EXPECT_EQ(call("", 512, "x"), 0);
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarsel::runner
