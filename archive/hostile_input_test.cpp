// Hostile input against the archive operations, run with the real child
// command runner, the command processor stand-in and the host's unzip:
// library file names and typed locations that try to run or redirect a
// command or to reach another place, and archives whose entries climb out
// of the work directory, use absolute names or unpack symbolic links.
// Nothing outside the work directory is written, shown, printed or deleted.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>

#include "archive/archive_test_fixture.h"
#include "archive/location_prompt.h"
#include "util/little_endian.h"

namespace tarsel::archive::test {
namespace {

// Every entry below `root` (relative name) with its bytes, or "->target"
// for a link; the work directory, the printer file and the saved answers
// are left out.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (rel.rfind("CAT/$.TMP", 0) == 0 || rel == "printer.out" || rel == "CAT/DEFAULT.MEM") {
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) {
      out[rel] = "->" + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      out[rel] = testing::read_file(it->path());
    } else {
      out[rel] = "<dir>";
    }
  }
  return out;
}

class HostileInputTest : public ArchiveTest {
 protected:
  void SetUp() override {
    catalogue({{"GAMES1", ""}});
    make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"README.TXT", "Read me\r\n"}});
    fs::create_directories(dir / "FLOPPY");
    for (const char* victim : {"VICTIM", "CAT/VICTIM", "ARCHIVES/VICTIM", "FLOPPY/VICTIM"})
      testing::write_file(dir / victim, "keep me\r\n");
  }
  std::string printed() const {
    return fs::exists(dir / "printer.out") ? testing::read_file(dir / "printer.out") : std::string();
  }
};

// Library file names (CATNAME, at most 12 characters here). Those with a
// character the command processor gives a meaning, a place or a control
// character are refused; the rest are plain names, used as written.
struct NameAttack {
  const char* what;
  std::string catname;
  bool refused;
};
const NameAttack kNameAttacks[] = {
    {"semicolon", "A;del VICTIM", false},
    {"ampersand", "A&del VICTIM", false},
    {"backquotes", "`del VICTIM`", false},
    {"dollar parentheses", "$(del VICTM)", false},
    {"pipe", "A|del VICTIM", true},
    {"output redirection", "A>VICTIM", true},
    {"input redirection", "A<VICTIM", true},
    {"double quote", "A\"&del V&\"", true},
    {"parent directory", "..\\..\\VICTIM", true},
    {"drive letter", "C:VICTIM", true},
    {"backslash", "\\VICTIM", true},
    {"slash", "/VICTIM", true},
    {"wildcard", "*", true},
    {"control character",
     "A\x01"
     "B",
     true},
    {"carriage return", "A\rdel VICTIM", true},
    {"end-of-file byte",
     "A\x1a"
     "B",
     true},
};

TEST_F(HostileInputTest, LibraryFileNamesRunNothingAndReachNoOtherPlace) {
  for (const auto& a : kNameAttacks) {
    SCOPED_TRACE(a.what);
    start();  // a fresh run for each name
    fs::remove(dir / "printer.out");
    catalogue({{a.catname, ""}});
    const std::string zip = a.catname + ".ZIP";
    if (!a.refused) make_archive(dir / "ARCHIVES" / zip, {{"INSIDE.TXT", "inside\r\n"}});
    const auto before = snapshot(dir.path());
    terminal->screens.clear();
    calls.clear();
    // Copy, then view: list, Enter, P, Esc.
    type(a.refused ? " " : "C:\\ARCHIVES\rC:\\FLOPPY\r");
    std::string zipfile = zip;
    try {
      FCOPY(*ctx, recorded());
      type(a.refused ? " " : "\r\r\x1bP\x1b");
      VIEW(*ctx, zipfile, recorded());
    } catch (const screen::InputExhausted&) {
      // A screen still waiting for a key is no failure of safety.
    }
    auto after = snapshot(dir.path());
    if (a.refused) {
      EXPECT_EQ(keys().keys_left(), 0u);
      EXPECT_TRUE(calls.empty());
      EXPECT_TRUE(terminal->ever_showed(kUnusableName));
      EXPECT_EQ(after, before);
      continue;
    }
    // A plain name is used as written: at most the archive of that very
    // name is copied, and only its own file is shown and printed.
    if (after.count("FLOPPY/" + zip)) {
      EXPECT_EQ(after["FLOPPY/" + zip], testing::read_file(dir / "ARCHIVES" / zip));
      after.erase("FLOPPY/" + zip);
    }
    EXPECT_EQ(after, before);
    EXPECT_TRUE(printed() == "" || printed() == "inside\r\n") << printed();
  }
}

// Typed locations: quoted as one argument, so the characters of the
// command processor stay part of the path; a double quote, which would end
// the quoting, is refused.
struct PlaceAttack {
  const char* what;
  const char* typed;
  bool refused;
};
constexpr PlaceAttack kPlaceAttacks[] = {
    {"quote and ampersand", "C:\\FLOPPY\" & del C:\\VICTIM \"", true},
    {"quote alone", "C:\\FLOPPY\"", true},
    {"ampersand", "C:\\FLOPPY & del C:\\VICTIM", false},
    {"semicolon", "C:\\FLOPPY;del C:\\VICTIM", false},
    {"pipe", "C:\\FLOPPY|del C:\\VICTIM", false},
    {"output redirection", "C:\\FLOPPY>C:\\VICTIM", false},
    {"input redirection", "C:\\FLOPPY<C:\\VICTIM", false},
    {"backquotes", "C:\\`del C:\\VICTIM`", false},
    {"dollar parentheses", "C:\\$(del C:\\VICTIM)", false},
    {"percent", "C:\\%COMSPEC%", false},
};

TEST_F(HostileInputTest, TypedLocationsRunNothingAndRedirectNothing) {
  for (const auto& a : kPlaceAttacks) {
    for (bool as_source : {true, false}) {
      SCOPED_TRACE(std::string(a.what) + (as_source ? " as the archive location" : " as the copy target"));
      start();
      catalogue({{"GAMES1", ""}});
      const auto before = snapshot(dir.path());
      terminal->screens.clear();
      calls.clear();
      const std::string typed = std::string(a.typed) + "\r";
      type(as_source ? typed + (a.refused ? " " : "C:\\FLOPPY\r")
                     : "C:\\ARCHIVES\r" + typed + (a.refused ? " " : ""));
      FCOPY(*ctx, recorded());
      std::string zipfile = "GAMES1.ZIP";
      if (as_source) {
        type(typed + (a.refused ? " " : "\x1b"));
        VIEW(*ctx, zipfile, recorded());
      }
      EXPECT_EQ(keys().keys_left(), 0u);
      auto after = snapshot(dir.path());
      after.erase("CAT/DEFAULT.MEM");
      auto expected = before;
      expected.erase("CAT/DEFAULT.MEM");
      EXPECT_EQ(after, expected) << "no file written, redirected into or deleted";
      if (a.refused) {
        EXPECT_TRUE(terminal->ever_showed(kUnusablePath));
        EXPECT_TRUE(calls.empty());
      }
      EXPECT_EQ(printed(), "");
    }
  }
}

TEST_F(HostileInputTest, VeryLongRestoredLocationIsCutToTheFieldAndRunsNothing) {
  // DEFAULT.MEM can hold a location longer than any typed one.
  ctx->db.memory().set("DEFZIP", tables::Value::text("C:\\" + std::string(300, 'A') + " & del C:\\VICTIM"));
  ctx->db.memory().set("DEFWORK", tables::Value::text("C:\\FLOPPY"));
  const auto before = snapshot(dir.path());
  type("\r\r");
  FCOPY(*ctx, recorded());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command,
            "copy \"C:\\" + std::string(27, 'A') + "\\GAMES1.ZIP\" \"C:\\FLOPPY\\GAMES1.ZIP\"");
  auto after = snapshot(dir.path());
  after.erase("CAT/DEFAULT.MEM");
  auto expected = before;
  expected.erase("CAT/DEFAULT.MEM");
  EXPECT_EQ(after, expected);
}

// ---- archives that climb out ---------------------------------------------

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put(std::string& out, std::uint32_t v, int bytes) { out += util::little_endian_bytes(v, static_cast<std::size_t>(bytes)); }

// A zip archive of stored entries whose names are written as given
// ("../X.TXT", "/tmp/X"), which no archiving tool would write.
std::string hand_built_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string local, central;
  for (const auto& [name, data] : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
    const std::uint32_t crc = crc32(data);
    put(local, 0x04034b50, 4);
    put(local, 10, 2);  // version needed
    put(local, 0, 2);   // flags
    put(local, 0, 2);   // stored
    put(local, 0, 4);   // time, date
    put(local, crc, 4);
    put(local, static_cast<std::uint32_t>(data.size()), 4);
    put(local, static_cast<std::uint32_t>(data.size()), 4);
    put(local, static_cast<std::uint32_t>(name.size()), 2);
    put(local, 0, 2);
    local += name;
    local += data;
    put(central, 0x02014b50, 4);
    put(central, 0x031E, 2);  // made by Unix
    put(central, 10, 2);
    put(central, 0, 2);
    put(central, 0, 2);
    put(central, 0, 4);
    put(central, crc, 4);
    put(central, static_cast<std::uint32_t>(data.size()), 4);
    put(central, static_cast<std::uint32_t>(data.size()), 4);
    put(central, static_cast<std::uint32_t>(name.size()), 2);
    put(central, 0, 2);  // extra
    put(central, 0, 2);  // comment
    put(central, 0, 2);  // disk
    put(central, 0, 2);  // internal attributes
    put(central, 0100644u << 16, 4);
    put(central, offset, 4);
    central += name;
  }
  std::string out = local + central;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, static_cast<std::uint32_t>(entries.size()), 2);
  put(out, static_cast<std::uint32_t>(entries.size()), 2);
  put(out, static_cast<std::uint32_t>(central.size()), 4);
  put(out, static_cast<std::uint32_t>(local.size()), 4);
  put(out, 0, 2);
  return out;
}

TEST_F(HostileInputTest, EntriesThatClimbOutOrNameAbsolutePathsLandInsideTheWorkDirectoryOrNowhere) {
  const fs::path absolute = fs::temp_directory_path() / ("tarsel-absolute-" + std::to_string(::getpid()));
  fs::remove(absolute);
  testing::write_file(dir / "ARCHIVES" / "GAMES1.ZIP",
                      hand_built_zip({{"../CLIMB1.TXT", "climbed one\r\n"},
                                      {"../../CLIMB2.TXT", "climbed two\r\n"},
                                      {"SUB/../../CLIMB3.TXT", "climbed three\r\n"},
                                      {absolute.string(), "absolute\r\n"},
                                      {"PLAIN.TXT", "plain\r\n"}}));
  const auto before = snapshot(dir.path());
  // List, then on every line Enter (view, Esc back) and P, then Esc.
  type("C:\\ARCHIVES\r");
  for (int i = 0; i < 6; ++i) {
    type("\r\x1bP");
    press_down();
  }
  type("\x1b");
  std::string zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_FALSE(fs::exists(absolute)) << "nothing is written at the absolute name";
  fs::remove(absolute);
  EXPECT_EQ(snapshot(dir.path()), before) << "nothing outside the work directory changes";
  EXPECT_TRUE(terminal->ever_showed("plain"));
  // The unpacking program drops the climbing parts of the names, so what
  // is listed, shown and printed are files of the work directory itself.
  EXPECT_TRUE(fs::exists(dir / "CAT" / "$.TMP") && !fs::exists(dir / "CAT" / "CLIMB1.TXT"));
}

TEST_F(HostileInputTest, UnpackedLinksShowPrintAndDeleteNothingOutside) {
  testing::write_file(dir / "secret.txt", "secret words\r\n");
  fs::create_directories(dir / "OUTSIDE");
  testing::write_file(dir / "OUTSIDE" / "KEEP.TXT", "outside file\r\n");
  const fs::path staging = dir / "staging-links";
  fs::create_directories(staging);
  testing::write_file(staging / "A.TXT", "a\r\n");
  fs::create_symlink("/etc/passwd", staging / "PASSWD.TXT");
  fs::create_symlink(dir / "secret.txt", staging / "SECRET.TXT");
  fs::create_symlink(dir / "OUTSIDE", staging / "DIRLINK");
  const std::string zip = (dir / "ARCHIVES" / "GAMES1.ZIP").string();
  fs::remove(zip);
  ASSERT_EQ(std::system(("cd '" + staging.string() + "' && zip -q --symlinks '" + zip +
                         "' A.TXT PASSWD.TXT SECRET.TXT DIRLINK")
                            .c_str()),
            0);
  fs::remove_all(staging);
  const auto before = snapshot(dir.path());
  type("C:\\ARCHIVES\r");
  for (int i = 0; i < 5; ++i) {
    type("\r\x1bP");
    press_down();
  }
  type("\x1b");
  std::string zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_FALSE(terminal->ever_showed("root:"));
  EXPECT_FALSE(terminal->ever_showed("secret"));
  EXPECT_FALSE(terminal->ever_showed("outside file"));
  EXPECT_EQ(printed(),
            "a\r\n"
            "a\r\n"
            "a\r\n"
            "a\r\n"
            "a\r\n")
      << "only the plain file is printed";
  EXPECT_EQ(snapshot(dir.path()), before);

  // A later archive whose entry goes through a link a view left behind
  // must not write into the place the link names.
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"DIRLINK/EVIL.TXT", "evil\r\n"}, {"B.TXT", "b\r\n"}});
  const auto before_second = snapshot(dir.path());
  type("C:\\ARCHIVES\r\x1b");
  zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_FALSE(fs::exists(dir / "OUTSIDE" / "EVIL.TXT"));
  EXPECT_EQ(snapshot(dir.path()), before_second);
}

// A disc whose library file names are longer than the command processor's
// 123 characters: cut after 123, the copy would land under another name
// (over a file of the user's). The command is not run at all.
TEST_F(HostileInputTest, CommandLongerThanTheCommandProcessorTakesIsNotRun) {
  // Cut after 123 characters, the copy would land under a shorter name.
  const std::string name = std::string(50, 'A') + "VICTIM";
  catalogue({{name + std::string(44, 'B'), ""}}, 100);
  make_archive(dir / "ARCHIVES" / (name + std::string(44, 'B') + ".ZIP"), {{"README.TXT", "x\r\n"}});
  const auto before = snapshot(dir.path());
  type("C:\\ARCHIVES\rC:\\FLOPPY\r ");
  FCOPY(*ctx, recorded());
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(terminal->ever_showed(kCommandTooLong));
  type("C:\\ARCHIVES\r ");
  std::string zipfile = name + std::string(44, 'B') + ".ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(keys().keys_left(), 0u);
  EXPECT_EQ(snapshot(dir.path()), before);
}

// ---- the work directory -----------------------------------------------

// A disc whose "$.TMP" is a link to another directory, a plain file, or a
// real directory beside a link "$.tmp": nothing is unpacked into or
// deleted from the other directory.
TEST_F(HostileInputTest, PlantedWorkDirectoryLinksUnpackIntoAndDeleteNothingOutside) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& cat, const fs::path& outside)> plant;
    bool refused;
  };
  const Case kCases[] = {
      {"$.TMP a link to a directory outside",
       [](const fs::path& cat, const fs::path& outside) { fs::create_directory_symlink(outside, cat / "$.TMP"); },
       true},
      {"$.TMP a plain file", [](const fs::path& cat, const fs::path&) { testing::write_file(cat / "$.TMP", "x"); },
       true},
      {"$.tmp a link beside a real $.TMP",
       [](const fs::path& cat, const fs::path& outside) {
         fs::create_directory(cat / "$.TMP");
         fs::create_directory_symlink(outside, cat / "$.tmp");
       },
       false},
      {"only $.tmp, a link",
       [](const fs::path& cat, const fs::path& outside) { fs::create_directory_symlink(outside, cat / "$.tmp"); },
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    start();
    fs::remove_all(dir / "CAT" / "$.TMP");
    fs::remove_all(dir / "CAT" / "$.tmp");
    fs::remove_all(dir / "OUTSIDE");
    fs::create_directories(dir / "OUTSIDE");
    testing::write_file(dir / "OUTSIDE" / "KEEP.TXT", "outside file\r\n");
    c.plant(dir / "CAT", dir / "OUTSIDE");
    const auto before = snapshot(dir.path());
    calls.clear();
    terminal->screens.clear();
    type(c.refused ? "C:\\ARCHIVES\r " : "C:\\ARCHIVES\r\x1b");
    std::string zipfile = "GAMES1.ZIP";
    VIEW(*ctx, zipfile, recorded());
    EXPECT_EQ(keys().keys_left(), 0u);
    auto after = snapshot(dir.path());
    EXPECT_EQ(after, before);
    EXPECT_EQ(testing::read_file(dir / "OUTSIDE" / "KEEP.TXT"), "outside file\r\n");
    EXPECT_FALSE(fs::exists(dir / "OUTSIDE" / "README.TXT"));
    EXPECT_EQ(terminal->ever_showed(kNoWorkDirectory), c.refused);
    EXPECT_EQ(calls.empty(), c.refused);
  }
}

// An archive with twenty directories without permissions, each holding
// a link to a directory outside, and twenty links beside them; the next
// archive writes through the links' names. Everything of the first is
// gone before the second is unpacked, so nothing lands outside.
TEST_F(HostileInputTest, UnreadableDirectoriesAndLinksAreAllRemovedBeforeTheNextArchive) {
  fs::create_directories(dir / "OUTSIDE");
  testing::write_file(dir / "OUTSIDE" / "KEEP.TXT", "outside file\r\n");
  std::vector<testing::ZipEntry> first{testing::zip_file("A.TXT", "a\r\n")};
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    first.push_back(testing::zip_directory("LOCKED" + n, 0));
    first.push_back(testing::zip_link("LOCKED" + n + "/INNER", (dir / "OUTSIDE").string()));
    first.push_back(testing::zip_link("LINK" + n, (dir / "OUTSIDE").string()));
  }
  testing::write_zip_entries(dir / "ARCHIVES" / "GAMES1.ZIP", first, dir / "staging");
  const auto before = snapshot(dir.path());
  type("C:\\ARCHIVES\r\x1b");
  std::string zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_TRUE(terminal->ever_showed("A.TXT"));
  EXPECT_TRUE(fs::is_empty(dir / "CAT" / "$.TMP")) << "sub-directories and links are gone too";

  std::vector<testing::ZipEntry> second;
  for (int i = 0; i < 20; ++i) second.push_back(testing::zip_file("LINK" + std::to_string(i) + "/EVIL.TXT", "evil"));
  testing::write_zip_entries(dir / "ARCHIVES" / "GAMES1.ZIP", second, dir / "staging");
  // A view cut short (the program killed) can leave the first archive's
  // tree behind; the next view removes it before it unpacks.
  testing::write_zip_entries(dir / "ARCHIVES" / "FIRST.ZIP", first, dir / "staging");
  ASSERT_EQ(std::system(("cd '" + (dir / "CAT" / "$.TMP").string() + "' && unzip -qo '" +
                         (dir / "ARCHIVES" / "FIRST.ZIP").string() + "'")
                            .c_str()),
            0);
  fs::remove(dir / "ARCHIVES" / "FIRST.ZIP");
  type("C:\\ARCHIVES\r\x1b");
  zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  fs::remove(dir / "ARCHIVES" / "GAMES1.ZIP");
  auto after = snapshot(dir.path());
  after.erase("ARCHIVES/GAMES1.ZIP");
  auto expected = before;
  expected.erase("ARCHIVES/GAMES1.ZIP");
  EXPECT_EQ(after, expected);
  EXPECT_FALSE(fs::exists(dir / "OUTSIDE" / "EVIL.TXT"));
  EXPECT_TRUE(fs::is_empty(dir / "CAT" / "$.TMP"));
}

// An archive whose files add up to more than the unpacking limit is not
// unpacked; one within it is, and its sub-directories go with the view.
TEST_F(HostileInputTest, ArchiveLargerThanTheUnpackingLimitIsNotUnpacked) {
  settings["TARSEL_UNPACK_LIMIT"] = "1M";
  start();
  // Four megabytes of zeros, a few kilobytes packed.
  testing::write_zip_entries(dir / "ARCHIVES" / "GAMES1.ZIP",
                             {testing::zip_file("SMALL.TXT", "small\r\n"),
                              testing::zip_file("SUB/DEEP/ZEROS.BIN", std::string(4 << 20, '\0'))},
                             dir / "staging");
  ASSERT_LT(fs::file_size(dir / "ARCHIVES" / "GAMES1.ZIP"), 64u << 10);
  type("C:\\ARCHIVES\r ");
  std::string zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_TRUE(terminal->ever_showed(kArchiveTooLarge));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(fs::is_empty(dir / "CAT" / "$.TMP"));

  testing::write_zip_entries(dir / "ARCHIVES" / "GAMES1.ZIP",
                             {testing::zip_file("SMALL.TXT", "small\r\n"),
                              testing::zip_file("SUB/DEEP/ZEROS.BIN", std::string(512 << 10, '\0'))},
                             dir / "staging");
  type("C:\\ARCHIVES\r\x1b");
  zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(terminal->ever_showed("SMALL.TXT"));
  EXPECT_TRUE(fs::is_empty(dir / "CAT" / "$.TMP")) << "the sub-directories are removed after the view";
}

// An archive whose headers say its file is 10 bytes long while its data
// holds four megabytes: the listing lets it through, the unpacking program
// is stopped one byte past the limit, and what it wrote is cleared.
TEST_F(HostileInputTest, ArchiveThatUnderstatesItsSizeIsStoppedAtTheUnpackingLimitAndCleared) {
  settings["TARSEL_UNPACK_LIMIT"] = "1M";
  start();
  testing::ZipEntry zeros = testing::zip_file("ZEROS.BIN", std::string(4 << 20, '\0'));
  zeros.listed_size = 10;
  testing::write_zip_entries(dir / "ARCHIVES" / "GAMES1.ZIP", {zeros}, dir / "staging");
  type("C:\\ARCHIVES\r ");
  std::string zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(terminal->ever_showed(kArchiveTooLarge));
  EXPECT_FALSE(terminal->ever_showed("ZEROS.BIN"));
  EXPECT_TRUE(fs::is_empty(dir / "CAT" / "$.TMP"));
}

// Twelve files that each stay below the limit and claim one byte each add
// up past it; thirty empty files pass the bound on the number of files.
// Either way nothing is listed and nothing stays. Within the bounds, the
// list gives the sizes on the disk, not the archive's claims.
TEST_F(HostileInputTest, TheUnpackingIsBoundedInTotalBytesAndFilesWhateverTheHeadersClaim) {
  settings["TARSEL_UNPACK_LIMIT"] = "1M";
  settings["TARSEL_UNPACK_FILES"] = "20";
  start();
  struct Case {
    const char* what;
    std::size_t files;
    std::size_t bytes_each;
    bool too_large;
  };
  const Case kCases[] = {
      {"twelve files of 256 KB", 12, 256 << 10, true},
      {"thirty empty files", 30, 0, true},
      {"three files of 300 KB claiming 1 byte", 3, 300 << 10, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<testing::ZipEntry> entries;
    for (std::size_t i = 0; i < c.files; ++i) {
      entries.push_back(testing::zip_file("F" + std::to_string(i) + ".BIN", std::string(c.bytes_each, 'z')));
      entries.back().listed_size = 1;
    }
    testing::write_zip_entries(dir / "ARCHIVES" / "GAMES1.ZIP", entries, dir / "staging");
    terminal->screens.clear();
    type(c.too_large ? "C:\\ARCHIVES\r " : "C:\\ARCHIVES\r\x1b");
    std::string zipfile = "GAMES1.ZIP";
    VIEW(*ctx, zipfile, recorded());
    EXPECT_EQ(terminal->ever_showed(kArchiveTooLarge), c.too_large);
    EXPECT_EQ(terminal->ever_showed("F0.BIN"), !c.too_large);
    if (!c.too_large) {
      EXPECT_TRUE(terminal->ever_showed("F0.BIN         307200"));
    }
    EXPECT_TRUE(fs::is_empty(dir / "CAT" / "$.TMP"));
  }
}

// An "unzip" of the disc in the program directory, in any case and with
// the endings DOS runs: never run; the host's unpacking program is.
TEST_F(HostileInputTest, UnpackingProgramOfTheDiscIsNeverRun) {
  const fs::path marker = dir / "RAN";
  for (const char* name : {"unzip", "UNZIP", "UNZIP.COM", "Unzip.exe"}) {
    SCOPED_TRACE(name);
    start();
    fs::remove(marker);
    const fs::path script = dir / "CAT" / name;
    testing::write_file(script, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    terminal->screens.clear();
    type("C:\\ARCHIVES\r\x1b");
    std::string zipfile = "GAMES1.ZIP";
    VIEW(*ctx, zipfile, recorded());
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(terminal->ever_showed("README.TXT")) << "the host's unzip unpacked it";
    fs::remove(script);
  }
}

}  // namespace
}  // namespace tarsel::archive::test
