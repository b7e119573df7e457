// A host program run for its output: what it writes within the limits,
// stopped when it writes more or runs too long, in the directory given,
// with the file handed to it as descriptor 3.
#include "platform/bounded_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/temp_dir.h"

namespace tarsel::platform {
namespace {

BoundedRun shell(const std::string& script, const std::filesystem::path& dir) {
  BoundedRun run;
  run.argv = {"/bin/sh", "-c", script};
  run.directory = dir;
  return run;
}

TEST(BoundedChild, GivesTheOutputAndStatusOfAProgramThatKeepsItsBounds) {
  testing::TempDir dir;
  dir.write("handed.txt", "from descriptor 3");
  const int fd = ::open((dir / "handed.txt").c_str(), O_RDONLY | O_CLOEXEC);
  BoundedRun run = shell("pwd; cat <&3; exit 3", dir.path());
  run.descriptor_3 = fd;
  const BoundedOutput out = run_bounded(run);
  ::close(fd);
  EXPECT_EQ(out.status, 3);
  EXPECT_EQ(out.output, dir.path().string() + "\nfrom descriptor 3");
  EXPECT_FALSE(out.cut);
  EXPECT_FALSE(out.timed_out);
}

TEST(BoundedChild, StopsAProgramThatWritesTooMuchOrRunsTooLong) {
  testing::TempDir dir;
  BoundedRun endless = shell("yes", dir.path());
  endless.output_limit = 1000;
  const BoundedOutput cut = run_bounded(endless);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.output.size(), 1000u);
  EXPECT_EQ(cut.status, -1);

  BoundedRun slow = shell("echo started; exec sleep 60", dir.path());
  slow.time_limit = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  const BoundedOutput late = run_bounded(slow);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(late.timed_out);
  EXPECT_EQ(late.output, "started\n");
  EXPECT_EQ(late.status, -1);
}

}  // namespace
}  // namespace tarsel::platform
