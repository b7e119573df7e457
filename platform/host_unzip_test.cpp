/*
 * Checks how the host's unzip program is recognised and located, and how an archive's unpacked
 * size is measured and held to a limit. The lookup and limit tests pass a made-up environment
 * through env_of, so the variables of the machine running them play no part. The listing test
 * needs an unzip program on the host and builds its archives in a temporary directory.
 */
#include "platform/host_unzip.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/temp_dir.h"
#include "tests/support/test_zip.h"
#include "tests/support/fake_environment.h"

namespace tarsel::platform {
namespace {

namespace fs = std::filesystem;

using testing::env_of;

TEST(HostUnzip, CommandWordsThatNameTheUnpackingProgram) {
  struct Case {
    const char* word;
    bool unzip;
  };
  constexpr Case kCases[] = {
      {"unzip", true},        {"UNZIP", true},         {"Unzip.exe", true}, {"UNZIP.COM", true},
      {"\\CAT\\unzip", true}, {"..\\UNZIP.EXE", true}, {"A:unzip", true},   {"unzip2", false},
      {"unzip.bat", false},   {"gunzip", false},       {"zip", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(names_unzip(c.word), c.unzip) << c.word;
}

TEST(HostUnzip, FoundThroughItsVariableOrAbsolutePathDirectoriesOnly) {
  const testing::TempDir dir;
  const fs::path own = dir / "my-unzip";
  testing::write_file(own, "#!/bin/sh\n");
  fs::permissions(own, fs::perms::owner_all);
  EXPECT_EQ(find_host_unzip(env_of({{"TARSEL_UNZIP", own.string()}})), own);
  // This environment has no PATH, so the case shows that a missing file is refused, not what a
  // PATH search would do next.
  EXPECT_EQ(find_host_unzip(env_of({{"TARSEL_UNZIP", (dir / "missing").string()}})), std::nullopt);
  fs::create_directory(dir / "bin");
  testing::write_file(dir / "bin" / "unzip", "#!/bin/sh\n");
  fs::permissions(dir / "bin" / "unzip", fs::perms::owner_all);
  EXPECT_EQ(find_host_unzip(env_of({{"PATH", (dir / "bin").string()}})), dir / "bin" / "unzip");
  // "." and other relative entries would pick a program of the current
  // directory (the work directory, a catalogue disc).
  EXPECT_EQ(find_host_unzip(env_of({{"PATH", ".:bin::" + dir.path().string()}})), std::nullopt);
}

// A K, M or G suffix in either case scales by powers of 1024, so 2K is 2 * 1024 = 2048.
// 99999999999G would be about 1.07e20, past the 64-bit range, and gives the default.
TEST(HostUnzip, UnpackingLimitFromTheEnvironment) {
  struct Case {
    const char* value;
    std::uint64_t limit;
  };
  constexpr Case kCases[] = {
      {"", kDefaultUnpackLimit},        {"12345", 12345},          {"2K", 2048},
      {"3m", 3u << 20},                 {"2G", 2ull << 30},        {"-5", kDefaultUnpackLimit},
      {"many", kDefaultUnpackLimit},    {"5T", kDefaultUnpackLimit}, {"99999999999G", kDefaultUnpackLimit},
  };
  for (const auto& c : kCases) EXPECT_EQ(unpack_limit(env_of({{"TARSEL_UNPACK_LIMIT", c.value}})), c.limit) << c.value;
  EXPECT_EQ(unpack_limit(env_of({})), kDefaultUnpackLimit);
}

TEST(HostUnzip, ListingGivesTheTotalUnpackedSize) {
  const testing::TempDir dir;
  const auto unzip = find_host_unzip(env_of({}));
  // Ends the test when no program is found, since unzip is dereferenced below.
  ASSERT_TRUE(unzip);
  testing::write_zip_entries(dir / "A.ZIP",
                             {testing::zip_file("ONE.TXT", std::string(1000, 'x')),
                              testing::zip_file("SUB/TWO.BIN", std::string(70000, '\0')),
                              testing::zip_link("LINK", "/etc/passwd")},
                             dir / "staging");
  // A link counts with the length of its target: /etc/passwd is 11 characters, which makes 71011
  // in all.
  EXPECT_EQ(listed_unpacked_size(*unzip, dir / "A.ZIP"), 1000u + 70000u + 11u);
  // A lone end-of-central-directory record, 4 + 18 = 22 bytes, is a valid archive without entries:
  // its size is 0, where junk gives nullopt.
  testing::write_file(dir / "EMPTY.ZIP", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_EQ(listed_unpacked_size(*unzip, dir / "EMPTY.ZIP"), 0u);
  testing::write_file(dir / "JUNK.ZIP", "not an archive");
  EXPECT_EQ(listed_unpacked_size(*unzip, dir / "JUNK.ZIP"), std::nullopt);
  EXPECT_TRUE(fits_unpacking(1000, 2000, dir.path()));
  EXPECT_FALSE(fits_unpacking(2001, 2000, dir.path()));
  // The limit is out of reach here, so only the free space can cause the refusal.
  EXPECT_FALSE(fits_unpacking(*free_bytes(dir.path()), ~0ull, dir.path())) << "the margin stays free";
}

}  // namespace
}  // namespace tarsel::platform
