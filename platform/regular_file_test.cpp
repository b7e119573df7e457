/*
 * Checks open_regular() against a directory holding one entry of each interesting kind, and
 * against two devices. The table pairs a name and a link rule with the errno expected, 0 standing
 * for a successful open.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/temp_dir.h"

namespace tarsel::platform {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("plain", "bytes");
    // Nothing opens this FIFO for writing, so an open that waited for a writer would hang the
    // test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "plain", dir / "link");
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    fs::create_directory(dir / "sub");
  }
  testing::TempDir dir;
};

TEST_F(RegularFileTest, OnlyRegularFilesOpenAndNothingWaitsForAWriter) {
  struct Case {
    const char* name;
    LinkRule links;
    int error;  // 0: opens
  };
  // Under kRefuse a link fails with ELOOP whatever it leads to; under kFollow the target decides,
  // so the link to the FIFO gives EINVAL.
  constexpr Case kCases[] = {
      {"plain", LinkRule::kRefuse, 0},        {"plain", LinkRule::kFollow, 0},
      {"link", LinkRule::kFollow, 0},         {"link", LinkRule::kRefuse, ELOOP},
      {"fifo", LinkRule::kFollow, EINVAL},    {"fifo", LinkRule::kRefuse, EINVAL},
      {"link-to-fifo", LinkRule::kFollow, EINVAL}, {"link-to-fifo", LinkRule::kRefuse, ELOOP},
      {"sub", LinkRule::kFollow, EINVAL},     {"missing", LinkRule::kFollow, ENOENT},
  };
  for (const Case& c : kCases) {
    // Cleared so that an errno left by the case before cannot pass for this one's.
    errno = 0;
    const int fd = open_regular(dir / c.name, O_RDONLY, c.links);
    if (c.error == 0) {
      EXPECT_GE(fd, 0) << c.name;
      if (fd >= 0) {
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name << ": reads block as usual";
        ::close(fd);
      }
    } else {
      EXPECT_EQ(fd, -1) << c.name;
      EXPECT_EQ(errno, c.error) << c.name;
    }
  }
}

TEST(RegularFile, DevicesAreRefused) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    EXPECT_EQ(open_regular(device, O_RDONLY, LinkRule::kFollow), -1) << device;
    EXPECT_EQ(errno, EINVAL) << device;
  }
}

}  // namespace
}  // namespace tarsel::platform
