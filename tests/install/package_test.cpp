// The Debian package CPack builds from this build passes lintian without an
// error (a copyright file, a changelog, compressed manual pages, a real
// maintainer, hardened programs). Skipped where lintian or the packaging
// tools are not installed (scripts/setup installs them when run as root).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"

namespace tarsel {
namespace {

namespace fs = std::filesystem;

fs::path build_dir() {
  const char* dir = std::getenv("TARSEL_BINARY_DIR");
  return dir ? fs::path(dir) : fs::path(TARSEL_BINARY_DIR);
}

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0;
}

TEST(DebianPackage, PassesLintianWithoutErrors) {
  for (const char* tool : {"lintian", "cpack", "dpkg-shlibdeps", "fakeroot"})
    if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
  const testing::TempDir out;
  const std::string pack = "cpack -G DEB --config " + testing::shell_quoted((build_dir() / "CPackConfig.cmake").string()) +
                           " -B " + testing::shell_quoted(out.path().string()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(out.path()))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << "cpack wrote a package";
  const std::string report = testing::command_output("lintian --fail-on error --tag-display-limit 0 " +
                                                     testing::shell_quoted(deb.string()) + " 2>&1; echo LINTIAN-EXIT=$?");
  EXPECT_NE(report.find("LINTIAN-EXIT=0"), std::string::npos) << report;
  EXPECT_EQ(report.find("\nE: "), std::string::npos) << report;
  EXPECT_EQ(report.rfind("E: ", 0), std::string::npos) << report;
}

}  // namespace
}  // namespace tarsel
