// Locations as a Linux user types them, and the note for a drive that no
// directory stands behind.
#include "archive/typed_location.h"

#include <gtest/gtest.h>

#include "tests/support/drive_d.h"
#include "tests/support/temp_dir.h"

namespace tarsel::archive {
namespace {

// Answers for HOME alone; nullopt stands for an unset variable, which is a different case from an
// empty one.
platform::EnvLookup home_at(std::optional<std::string> home) {
  return [home](const std::string& name) { return name == "HOME" ? home : std::nullopt; };
}

// Only the tilde is replaced, so "~/" keeps its slash, while a slash at the end of HOME itself is
// dropped.
TEST(TypedLocation, ATildeAtTheStartIsTheHomeDirectory) {
  struct Case {
    const char* typed;
    std::optional<std::string> home;
    const char* meant;
  } const kCases[] = {
      {"~/DOWNLOADS", "/home/me", "/home/me/DOWNLOADS"},
      {"~", "/home/me/", "/home/me"},
      {"~/", "/home/me", "/home/me/"},
      {"~ME/DOWNLOADS", "/home/me", "~ME/DOWNLOADS"},  // another user's home is not looked up
      {"A:\\~\\X", "/home/me", "A:\\~\\X"},
      {"~/DOWNLOADS", std::nullopt, "~/DOWNLOADS"},
      {"~/DOWNLOADS", "", "~/DOWNLOADS"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.typed);
    EXPECT_EQ(with_home(k.typed, home_at(k.home)), k.meant);
  }
  // An EnvLookup with no function in it is tested before it is called, so the location comes back
  // as typed.
  EXPECT_EQ(with_home("~/X", platform::EnvLookup{}), "~/X");
}

TEST(TypedLocation, ADriveThatNamesNoDirectoryGetsANoteThatSaysHowToMapIt) {
  const testing::TempDir dir;
  const platform::Drives drives = testing::drive_d_at(dir.path());
  EXPECT_EQ(unmapped_drive_note(drives, "A:"),
            "Drive A: is not mapped: type the archives' directory, or set TARSEL_DRIVE_A");
  // A lower-case letter appears in upper case in both places of the note, and the path after the
  // colon plays no part.
  EXPECT_EQ(unmapped_drive_note(drives, "b:\\LIB"),
            "Drive B: is not mapped: type the archives' directory, or set TARSEL_DRIVE_B");
  // The first two name drives that exist in this setup; the other three never reach the drive
  // query, having no colon as second character.
  for (const char* mapped : {"C:\\ARCHIVES", "D:", "/tmp/archives", "~/X", ""})
    EXPECT_EQ(unmapped_drive_note(drives, mapped), std::nullopt) << mapped;
}

}  // namespace
}  // namespace tarsel::archive
