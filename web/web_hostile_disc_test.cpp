// The real tarsel-web, run as an ordinary user, on a hostile disc: archive
// member names that are markup, paths, options and wildcards, an archive
// that is a link, an archive bomb. Names and texts come back escaped,
// members only by their place in the listing, the limits hold, and
// nothing on the disc or outside the server's own temporary directory is
// written (the disc's tree is the same before and after, the temporary
// directory empty).
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/support/built_programs.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_zip.h"
#include "tests/support/unprivileged.h"

namespace tarsel::web {
namespace {

namespace fs = std::filesystem;
using testing::Product;

// Every name below `root` with its kind, mode, size and bytes (links as
// their targets), in order.
std::string tree_state(const fs::path& root) {
  std::ostringstream out;
  // The iterator does not descend into linked directories by default, and lstat describes the link
  // itself, so the snapshot stays inside `root`.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    // The modification time shows a file that was rewritten with the same bytes in a later second.
    out << it->path().lexically_relative(root).string() << ' ' << st.st_mode << ' ' << st.st_size << ' '
        << st.st_mtime;
    if (S_ISLNK(st.st_mode)) out << " -> " << fs::read_symlink(it->path()).string();
    if (S_ISREG(st.st_mode)) out << ' ' << std::hash<std::string>{}(testing::read_file(it->path()));
    out << '\n';
  }
  return out.str();
}

// Builds a disc with four products, starts the server on it as a child process and talks to it
// over HTTP. The product numbers in the request paths follow the order of the catalogue list: 1 is
// Evil, 2 Linked, 3 Bomb, 4 Dotted.
class HostileDiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here still runs TearDown, which finds pid_ and pipe_ at their defaults and does
    // nothing.
    if (testing::running_as_root() && !testing::setpriv_available()) GTEST_SKIP() << "setpriv is missing";
    disc_ = dir_.path() / "disc";
    fs::create_directories(disc_ / "CAT");
    fs::create_directories(disc_ / "ARCHIVES");
    // The catname ties a product to its file in ARCHIVES, EVIL to EVIL.ZIP. The last one climbs
    // out of the directory and must lead to no archive.
    testing::write_small_catalogue(disc_ / "CAT", {{.name = "Evil", .catname = "EVIL"},
                                                   {.name = "Linked", .catname = "LINKED"},
                                                   {.name = "Bomb", .catname = "BOMB"},
                                                   {.name = "Dotted", .catname = "..\\X"}});
    testing::write_zip_entries(
        disc_ / "ARCHIVES" / "EVIL.ZIP",
        {testing::zip_file("<script>alert(1)</script>.txt", "<b>markup</b> & \x1b[31m"),
         testing::zip_file("../../outside.txt", "up"), testing::zip_file("-x", "dash"),
         testing::zip_file("a*?[b].txt", "wild"),
         testing::zip_file("a1.txt", "the wildcard above must not find me"),
         testing::zip_link("passwd", "/etc/passwd"), testing::zip_directory("docs/")},
        dir_.path() / "staging");
    // 80 << 20 is 83,886,080 bytes, which has to stay above both the download limit and the
    // display limit for the bomb test to mean anything.
    testing::write_zip_entries(disc_ / "ARCHIVES" / "BOMB.ZIP",
                               {testing::zip_file("zeros.txt", std::string(std::size_t{80} << 20, '0'))},
                               dir_.path() / "staging");
    // The real archive lies outside the disc, and the link to it carries the name that product 2
    // looks for. If SECRET turns up in an answer, the link was followed.
    testing::write_zip(dir_.path() / "secret.zip", {{"SECRET.TXT", "secret"}}, dir_.path() / "staging");
    fs::create_symlink(dir_.path() / "secret.zip", disc_ / "ARCHIVES" / "LINKED.ZIP");
    fs::create_directories(dir_.path() / "home");
    fs::create_directories(dir_.path() / "tmp");
    // The program's user owns it all, so that only the program's own care
    // keeps the disc as it was.
    testing::hand_to_program_user(dir_.path());
    // Taken after the fixture's last change and before the server starts, so a later difference
    // points to the server.
    before_ = tree_state(disc_);
    start();
  }

  void TearDown() override {
    // The signal has to come before pclose, which waits for the child to end. The test for a
    // positive pid matters too: kill with 0 would signal the test's own process group.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pipe_) ::pclose(pipe_);
  }

  void start() {
    // The shell prints its process id and then execs the command, which keeps that id, so TearDown
    // can signal it. Port 0 lets the system pick a free port, and 2>&1 brings a start-up error
    // into the pipe, where the assertion below prints it.
    const std::string command = "echo $$; TARSEL_HOME='" + (dir_.path() / "home").string() + "' TMPDIR='" +
                                (dir_.path() / "tmp").string() + "' exec " + testing::as_program_user() +
                                testing::built_program("web/tarsel-web").string() + " --catalogue '" +
                                (disc_ / "CAT").string() + "' --archives '" + (disc_ / "ARCHIVES").string() +
                                "' --listen 127.0.0.1:0 --threads 2 2>&1";
    pipe_ = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe_, nullptr);
    char line[256];
    ASSERT_TRUE(std::fgets(line, sizeof line, pipe_));
    pid_ = std::atoi(line);
    ASSERT_TRUE(std::fgets(line, sizeof line, pipe_)) << "the server did not start";
    ASSERT_EQ(std::sscanf(line, "tarsel-web: serving on port %d", &port_), 1) << line;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(30, 0);
  }

  httplib::Result get(const std::string& path) { return client_->Get(path.c_str()); }

  // The index the listing gives the member whose shown name is `name`.
  std::string index_of(const std::string& name) {
    auto res = get("/api/product/1/archive");
    if (!res) return "";
    const std::string needle = ",\"name\":\"" + name + "\"";
    const auto at = res->body.find(needle);
    if (at == std::string::npos) return "";
    // The search runs backwards from the name to the nearest "index": key, which is 8 characters
    // long. In "index":3,"name":"-x" the digits between the key and the comma give "3". This needs
    // the index to stand directly before the name.
    const auto start = res->body.rfind("\"index\":", at) + 8;
    return res->body.substr(start, at - start);
  }

  testing::TempDir dir_;
  fs::path disc_;
  std::string before_;
  FILE* pipe_ = nullptr;
  pid_t pid_ = 0;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

// Takes the numbers from the JSON listing and fetches by them, then checks paths that must give
// 404, and last that the disc and the temporary directory are unchanged.
TEST_F(HostileDiscTest, MemberNamesAndTextsAreEscapedAndFoundOnlyByTheirPlace) {
  auto listing = get("/product/1/archive");
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->status, 200) << listing->body;
  EXPECT_EQ(listing->body.find("<script>"), std::string::npos);
  EXPECT_NE(listing->body.find("&lt;script&gt;alert(1)&lt;/script&gt;.txt"), std::string::npos);
  struct Case {
    std::string name, body;
  };
  // These names could pass for a path, an option, a pattern or a link if handed on to another
  // program. An equal body shows that the exact entry was read. For the link it is the stored
  // target text, not the contents of the file it points to.
  for (const Case& c : std::vector<Case>{
           {"../../outside.txt", "up"}, {"-x", "dash"}, {"a*?[b].txt", "wild"}, {"passwd", "/etc/passwd"}}) {
    const std::string index = index_of(c.name);
    ASSERT_FALSE(index.empty()) << c.name;
    auto download = get("/product/1/archive/" + index + "/download");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200) << c.name;
    EXPECT_EQ(download->body, c.body) << c.name;
    EXPECT_TRUE(download->get_header_value("Content-Disposition").starts_with("attachment; filename=\""))
        << c.name;
    EXPECT_EQ(download->get_header_value("Content-Disposition").find('/'), std::string::npos) << c.name;
  }
  auto shown = get("/product/1/archive/" + index_of("<script>alert(1)</script>.txt"));
  ASSERT_TRUE(shown && shown->status == 200);
  // Byte 1Bh is a left arrow in code page 437, E2 86 90 in UTF-8, so the escape sequence arrives
  // as harmless visible text.
  EXPECT_NE(shown->body.find("&lt;b&gt;markup&lt;/b&gt; &amp; \xE2\x86\x90[31m"), std::string::npos)
      << shown->body;
  EXPECT_EQ(shown->body.find('\x1b'), std::string::npos);
  // In turn: below the first number, past the seven entries, a path in place of a number, a
  // directory, a catname that climbs out, and a product number the catalogue lacks.
  for (const std::string& path : std::vector<std::string>{
           "/product/1/archive/0", "/product/1/archive/99", "/product/1/archive/..%2F..%2Fetc%2Fpasswd",
           "/product/1/archive/" + index_of("docs/"), "/product/4/archive", "/product/9/archive"}) {
    auto res = get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  EXPECT_EQ(tree_state(disc_), before_);
  EXPECT_TRUE(fs::is_empty(dir_.path() / "tmp"));
}

// The link's target is a readable ZIP, so the 404 has to come from refusing the link. The paths
// cover the listing, the whole file and a single member.
TEST_F(HostileDiscTest, AnArchiveThatIsALinkIsNotRead) {
  for (const std::string path :
       {"/product/2/archive", "/product/2/archive.zip", "/api/product/2/archive/1"}) {
    auto res = get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    EXPECT_EQ(res->body.find("SECRET"), std::string::npos);
  }
}

// The download must be whole or refused, so it gets 413; the display may stop early and says so
// with "cut":true. Its body must stay under 5 << 20, or 5,242,880 bytes. The health check
// afterwards shows that the server survived.
TEST_F(HostileDiscTest, AMemberLargerThanTheLimitIsRefusedAndShownInPart) {
  auto download = get("/product/3/archive/1/download");
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 413);
  auto shown = get("/api/product/3/archive/1");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->status, 200);
  EXPECT_NE(shown->body.find("\"cut\":true"), std::string::npos);
  EXPECT_LT(shown->body.size(), std::size_t{5} << 20);
  EXPECT_EQ(get("/healthz")->status, 200);
  EXPECT_EQ(tree_state(disc_), before_);
  EXPECT_TRUE(fs::is_empty(dir_.path() / "tmp"));
}

}  // namespace
}  // namespace tarsel::web
