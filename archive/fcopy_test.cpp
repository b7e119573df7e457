/*
 * Drives FCOPY from the keys typed at its two questions to the copy command, the file at the
 * target and the answers saved in DEFAULT.MEM. The keys are queued before the call, because FCOPY
 * runs to its end inside it; afterwards the tests look at the recorded commands, the screens shown
 * and the memory values. What holds only in the middle of a run is checked from the terminal's
 * on_wait hook. The saved file is taken apart byte by byte rather than through restore_variables,
 * so a mistake shared by writing and restoring would still show.
 */
#include <gtest/gtest.h>

#include "archive/archive_test_fixture.h"
#include "services/tables/mem_file.h"
#include "tests/support/screen_assert.h"

namespace tarsel::archive::test {
namespace {

using testing::ScreenView;

// One entry of DEFAULT.MEM read by its documented layout: the name ended by
// a NUL in bytes 0-10, the type letter with bit 7 set in byte 11, the
// length bytes 16 and 17, then the value.
struct MemEntry {
  std::string name;
  char type = 0;
  std::string value;  // a text without its NUL, or the logical's byte
};

std::vector<MemEntry> read_mem_layout(const std::string& bytes) {
  std::vector<MemEntry> out;
  std::size_t at = 0;
  // An entry is a 32-byte head and its value. The single end byte 0x1A is shorter than a head, so
  // it stops the loop. DEFWORK "C:\FLOPPY" takes 32 + 10 bytes, DEFZIP "C:\ARCHIVES" 32 + 12 and
  // the two logicals 33 each: `at` ends at 152 in a file of 153.
  while (at + 32 <= bytes.size()) {
    MemEntry e;
    e.name = std::string(bytes.c_str() + at);
    EXPECT_LE(e.name.size(), 10u);
    e.type = static_cast<char>(static_cast<unsigned char>(bytes[at + 11]) & 0x7F);
    EXPECT_TRUE(static_cast<unsigned char>(bytes[at + 11]) & 0x80);
    // Low byte first: 12 and 0 give 12, 44 and 1 give 300. The casts keep a byte above 127 from
    // turning negative.
    const std::size_t length =
        static_cast<unsigned char>(bytes[at + 16]) | (static_cast<unsigned char>(bytes[at + 17]) << 8);
    at += 32;
    if (e.type == 'C') {
      // The stored length of a text counts its closing NUL, so "C:\ARCHIVES" has length 12 and a
      // value of 11 characters.
      EXPECT_EQ(bytes[at + length - 1], '\0');
      e.value = bytes.substr(at, length - 1);
      at += length;
    } else {
      EXPECT_EQ(e.type, 'L');
      EXPECT_EQ(length, 1u);
      e.value = bytes.substr(at, 1);
      at += 1;
    }
    out.push_back(e);
  }
  // Exactly one byte, the end mark, may follow the last entry; a cut entry or extra bytes would
  // break this.
  EXPECT_EQ(at + 1, bytes.size());
  EXPECT_EQ(bytes.back(), '\x1a');
  return out;
}

MemEntry logical_false(std::string name) { return {std::move(name), 'L', std::string(1, '\0')}; }
MemEntry text(std::string name, std::string value) { return {std::move(name), 'C', std::move(value)}; }

void expect_entries(const std::string& bytes, const std::vector<MemEntry>& expected) {
  const auto entries = read_mem_layout(bytes);
  // Stops here on a different count, since the loop indexes both lists together. Entries are
  // compared by position, so their order in the file matters too.
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].type, expected[i].type);
    EXPECT_EQ(entries[i].value, expected[i].value);
  }
}

// The explicit length keeps the bytes after the embedded NUL: 19 written out and the literal's own
// closing NUL. A copy that stopped at the NUL or at 0x1A would not compare equal.
const std::string kArchive = std::string("PK archive bytes\0\x1a\xff", 20);

class FcopyTest : public ArchiveTest {
 protected:
  void SetUp() override {
    // LIB1 plays a part only in the OMNIBUS test; with DATABASE at "Tarsel" the proposals leave it
    // out.
    catalogue({{"GAMES1", "LIB1"}});
    fs::create_directories(dir / "ARCHIVES");
    testing::write_file(dir / "ARCHIVES" / "GAMES1.ZIP", kArchive);
    fs::create_directories(dir / "FLOPPY");
  }
  // DEFAULT.MEM as it stands when the copy-target question is read.
  std::string defaults_at_second_prompt;
  void watch_second_prompt() {
    terminal->on_wait = [this] {
      // The first answer is saved before the second question is shown, and the second only after
      // its keys are read, so this wait falls between the two saves. The empty() test keeps the
      // first snapshot when later waits follow.
      if (defaults_at_second_prompt.empty() && terminal->ever_showed("be copied?"))
        defaults_at_second_prompt = defaults_file();
    };
  }
};

TEST_F(FcopyTest, FirstCopyProposesDriveAAtBothPromptsAndCopiesThroughTheCommandProcessor) {
  watch_second_prompt();
  type("C:\\ARCHIVES\rC:\\FLOPPY\r");
  FCOPY(*ctx, recorded());
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where is GAMES1.ZIP located? A:"));
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where should GAMES1.ZIP be copied? A:"));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, "copy \"C:\\ARCHIVES\\GAMES1.ZIP\" \"C:\\FLOPPY\\GAMES1.ZIP\"");
  EXPECT_EQ(calls[0].kilobytes, 256);
  EXPECT_EQ(calls[0].swap_locations, "");
  EXPECT_EQ(testing::read_file(dir / "FLOPPY" / "GAMES1.ZIP"), kArchive);
  EXPECT_EQ(terminal->holds(), 0) << "a copy that went through waits for no key";
  // 25 blank rows joined by 24 line ends: FCOPY clears the screen after the command.
  EXPECT_EQ(ScreenView(*ctx).screen_trimmed(), std::string(24, '\n'));

  // Written after the first answer: DEFWORK still false.
  expect_entries(defaults_at_second_prompt, {logical_false("DEFWORK"), text("DEFZIP", "C:\\ARCHIVES"),
                                             logical_false("DEFZIPDIR"), logical_false("DEFZIPDRIV")});
  // Written after the second: both answers as text.
  expect_entries(defaults_file(), {text("DEFWORK", "C:\\FLOPPY"), text("DEFZIP", "C:\\ARCHIVES"),
                                   logical_false("DEFZIPDIR"), logical_false("DEFZIPDRIV")});
}

TEST_F(FcopyTest, EscAtBothPromptsCopiesFromTheProposalsOntoItself) {
  // Esc keeps the proposal, which is then stored as a text like a typed answer.
  type("\x1b\x1b");
  FCOPY(*ctx, recorded());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, "copy \"A:\\GAMES1.ZIP\" \"A:\\GAMES1.ZIP\"");
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("A:"));
  EXPECT_EQ(memory("DEFWORK"), tables::Value::text("A:"));
}

TEST_F(FcopyTest, TypedAheadKeysAnswerThePrompts) {
  // Unlike the viewer, the copy does not drop keys typed ahead.
  ctx->console.keyboard().put("C:\\ARCHIVES\r");
  // If the buffered keys were dropped, this answer would go to the first question and the command
  // would name C:\FLOPPY as the source.
  type("C:\\FLOPPY\r");
  FCOPY(*ctx, recorded());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, "copy \"C:\\ARCHIVES\\GAMES1.ZIP\" \"C:\\FLOPPY\\GAMES1.ZIP\"");
}

TEST_F(FcopyTest, NextStartRestoresBothAnswersAndAViewProposesTheCopiedFrom) {
  // Lower case and one or two trailing backslashes: the answers must be stored upper-cased without
  // them, as FCOPY adds its own backslash before the file name.
  type("c:\\archives\\\rc:\\floppy\\\\\r");
  FCOPY(*ctx, recorded());
  start();  // the next run: a fresh context that restores DEFAULT.MEM as the start-up does
  catalogue({{"GAMES1", "LIB1"}});
  ASSERT_TRUE(tables::restore_variables(ctx->drives, ctx->db.memory(), "DEFAULT.MEM", 4).ok());
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("C:\\ARCHIVES"));
  EXPECT_EQ(memory("DEFWORK"), tables::Value::text("C:\\FLOPPY"));

  type("\r\r");
  FCOPY(*ctx, recorded());
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where is GAMES1.ZIP located? C:\\ARCHIVES"));
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where should GAMES1.ZIP be copied? C:\\FLOPPY"));

  // The copy has already shown the same question on row 5, so without clearing, the check below
  // would pass on an old screen.
  terminal->screens.clear();
  std::string zipfile = "GAMES1.ZIP";
  type("\x1b");
  VIEW(*ctx, zipfile, recorded());
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where is GAMES1.ZIP located? C:\\ARCHIVES"));
}

TEST_F(FcopyTest, ProductWithoutLibraryFileNameCopiesANameThatDoesNotExist) {
  // An empty CATNAME makes the file name ".ZIP", which FCOPY accepts as a plain name, so the
  // command still runs and finds no source.
  catalogue({{"", ""}});
  type("C:\\ARCHIVES\rC:\\FLOPPY\r");
  FCOPY(*ctx, recorded());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, "copy \"C:\\ARCHIVES\\.ZIP\" \"C:\\FLOPPY\\.ZIP\"");
  EXPECT_FALSE(fs::exists(dir / "FLOPPY" / ".ZIP"));
}

TEST_F(FcopyTest, LinuxPathsCopyThroughTheCaseInsensitivePathLayer) {
  // The directories exist in lower case only, while both answers reach the command upper-cased.
  fs::create_directories(dir / "home" / "me" / "archives");
  fs::create_directories(dir / "home" / "me" / "floppy");
  testing::write_file(dir / "home" / "me" / "archives" / "GAMES1.ZIP", kArchive);
  type("/home/me/archives\rC:\\HOME\\ME\\FLOPPY\r");
  FCOPY(*ctx, recorded());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, "copy \"/HOME/ME/ARCHIVES\\GAMES1.ZIP\" \"C:\\HOME\\ME\\FLOPPY\\GAMES1.ZIP\"");
  EXPECT_EQ(testing::read_file(dir / "home" / "me" / "floppy" / "GAMES1.ZIP"), kArchive);
}

TEST_F(FcopyTest, CombinedEditionProposesDriveDThenTheLibraryUnpadded) {
  ctx->db.memory().set("DATABASE", tables::Value::text("OMNIBUS"));
  type("\x1b\x1b");
  FCOPY(*ctx, recorded());
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where is GAMES1.ZIP located? D:"));
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where should GAMES1.ZIP be copied? A:"));
  EXPECT_EQ(calls.back().command, "copy \"D:\\GAMES1.ZIP\" \"A:\\GAMES1.ZIP\"");

  // Afterwards: the drive of DEFZIP and the record's library, in a field
  // only as wide as the proposal.
  type("\x1b\x1b");
  bool prompt_checked = false;
  // The question fills columns 1 to 28, so the field starts at 30 and the 7 characters of
  // "D:\LIB1" end at 36. With LIBRARY padded to its 10 columns it would reach 42.
  terminal->on_wait = [&] {
    if (!terminal->ever_showed("D:\\LIB1")) return;
    prompt_checked = true;
    ScreenView screen(*ctx);
    EXPECT_TRUE(screen.text_at(5, 30, "D:\\LIB1"));
    EXPECT_TRUE(screen.inverse(5, 36));
    EXPECT_FALSE(screen.inverse(5, 37));
    terminal->on_wait = nullptr;
  };
  FCOPY(*ctx, recorded());
  // The checks in the hook count only if it ran past its early return.
  EXPECT_TRUE(prompt_checked);
  EXPECT_EQ(calls.back().command, "copy \"D:\\LIB1\\GAMES1.ZIP\" \"A:\\GAMES1.ZIP\"");
}

}  // namespace
}  // namespace tarsel::archive::test
