// The watch stops a program that writes without end below its directory
// once the bytes or the entries written pass the bounds.
#include "tools/command/unpack_watch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace tarsel::command {
namespace {

// Runs `script` with /bin/sh in `dir` under the watch; its usage afterwards.
platform::TreeUsage watched(const std::filesystem::path& dir, const std::string& script,
                            const platform::UnpackBounds& bounds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::string sh = "/bin/sh", c = "-c", body = script;
  char* argv[] = {sh.data(), c.data(), body.data(), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  UnpackWatch watch(pid, ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), bounds);
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  watch.stop();
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  return platform::tree_usage(dir);
}

// Neither writer ends by itself: it ends because the watch stopped it.
TEST(UnpackWatch, AWriterWithoutEndIsStoppedPastEitherBound) {
  testing::TempDir dir;
  const std::string endless_bytes = "i=0; while :; do head -c 65536 /dev/zero > f$i; i=$((i+1)); done";
  const platform::TreeUsage bytes = watched(dir.path(), endless_bytes, {std::uint64_t{1} << 20, 1000000});
  EXPECT_GT(bytes.bytes, std::uint64_t{1} << 20);
  EXPECT_LT(bytes.bytes, std::uint64_t{256} << 20);

  testing::TempDir other;
  const std::string endless_names = "i=0; mkdir d; while :; do : > d/f$i; i=$((i+1)); done";
  const platform::TreeUsage names = watched(other.path(), endless_names, {std::uint64_t{1} << 40, 50});
  EXPECT_GT(names.entries, 50u);
  EXPECT_LT(names.entries, 1000000u);
}

TEST(UnpackWatch, WhatWasThereBeforeDoesNotCount) {
  testing::TempDir dir;
  dir.write("SWAP.$$$", std::string(2 << 20, 's'));
  const platform::TreeUsage before = platform::tree_usage(dir.path());
  EXPECT_EQ(before.bytes, 2u << 20);
  EXPECT_EQ(before.entries, 1u);
  EXPECT_FALSE(platform::past_bounds(before, before, {1 << 20, 0}));
  EXPECT_TRUE(platform::past_bounds({before.bytes + (1 << 20) + 1, 1}, before, {1 << 20, 10}));
  EXPECT_TRUE(platform::past_bounds({before.bytes, 12}, before, {1 << 20, 10}));
}

}  // namespace
}  // namespace tarsel::command
