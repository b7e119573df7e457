#include "services/report_output/report_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tarsel::reports {
namespace {

// The bytes a file holds on the disk.
std::uint64_t allocated(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

TEST(ReportFile, RoomReservedIsGivenBackAtTheCloseWhereTheFileEndsShortOfIt) {
  struct Case {
    std::uint64_t reserved;
    std::size_t written;
  };
  constexpr Case kCases[] = {{8 << 20, 10}, {1 << 20, 1 << 20}, {0, 3000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.reserved) + " reserved, " + std::to_string(c.written) + " written");
    const testing::TempDir dir;
    const std::filesystem::path target = dir / "DATABASE.COL";
    ReportFile file(FailureSite{nullptr, "CREPORT", 40});
    ASSERT_TRUE(file.create(target).ok());
    file.reserve(c.reserved);
    const std::string bytes(c.written, 'x');
    file.write(bytes);
    file.close();
    EXPECT_EQ(testing::read_file(target), bytes);
    // A file's last block, and a little more the file system may keep.
    EXPECT_LE(allocated(target), c.written + (64 << 10));
  }
}

}  // namespace
}  // namespace tarsel::reports
