#include "viewer/dispfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "tests/support/test_context.h"
#include "viewer/text_block.h"
#include "viewer/viewer_test_support.h"

namespace tarsel::viewer {
namespace {

using platform::KeyStroke;
namespace scan = platform::scan;
using testing::callers_args;
using testing::numbered_lines;
using testing::ViewerSession;

class DispfileTest : public ::testing::Test {
 protected:
  std::string view(std::string_view content, const ViewerArgs& args = callers_args()) {
    dir.write("FILE.TXT", content);
    return session.view(dir / "FILE.TXT", args);
  }
  tarsel::testing::TempDir dir;
  ViewerSession session;
};

struct ShownCase {
  const char* name;
  std::string_view content;
  std::vector<std::string> rows;  // the first rows shown; the row after them is blank
};

const ShownCase kShownCases[] = {
    {"crlf_lines", "one\r\ntwo\r\n", {"one", "two"}},
    {"last_line_without_line_end_not_shown", "one\r\ntwo\r\nthree", {"one", "two"}},
    {"crlf_then_end_of_file_mark", "one\r\ntwo\r\n\x1a", {"one", "two"}},
    {"empty_line_counts", "one\r\n\r\ntwo\r\n", {"one", "", "two"}},
    {"tab_shown_as_character_9", "a\tb\r\n", {"a\tb"}},
    {"lone_lf_shown_as_character_10_when_file_has_crs", "a\nb\r\n", {"a\nb"}},
    {"byte_after_cr_skipped_whatever_it_is", "ab\rXcd\r\n", {"ab", "cd"}},
    {"lone_cr_at_end_of_file", "one\r\ntwo\r", {"one", "two"}},
    {"lf_only_lines", "one\ntwo\nthree\n", {"one", "two", "three"}},
    {"lf_only_last_line_without_lf_not_shown", "one\ntwo", {"one"}},
    {"empty_file", "", {}},
    {"no_line_end_at_all", "just text", {}},
};

TEST_F(DispfileTest, ShowsTheFilesWholeLines) {
  for (const auto& c : kShownCases) {
    ViewerSession s;
    dir.write(c.name, c.content);
    EXPECT_EQ(s.view(dir / c.name, callers_args()), "\x1b") << c.name;
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(s.row(0, int(r)), c.rows[r]) << c.name << r;
    for (int r = int(c.rows.size()); r < 24; ++r) EXPECT_EQ(s.row(0, r), "") << c.name << r;
  }
}

TEST_F(DispfileTest, PaintsWindowAndBarAndLeavesTheRestAlone) {
  ViewerArgs args = callers_args();
  args.top_row = 2, args.left_col = 10, args.bottom_row = 5, args.right_col = 20;
  session.cells[0].ch = 'Z';
  session.terminal.type("\x1b");
  view(numbered_lines(10), args);
  EXPECT_EQ(session.row(0, 2), "          Line 0001");
  EXPECT_EQ(session.row(0, 6), "");
  EXPECT_EQ(session.attr(0, 2, 10), 31);  // the bar on the top row
  EXPECT_EQ(session.attr(0, 3, 20), 23);
  EXPECT_EQ(session.attr(0, 3, 21), 0x07);  // outside the window
  EXPECT_EQ(session.frames.back()[0].ch, 'Z');
  EXPECT_EQ(session.attr(session.frames.size() - 1, 2, 10), 23);  // bar gone after the exit key
  EXPECT_EQ(session.cursors[0].row, 2);
  EXPECT_EQ(session.cursors[0].col, 10);
}

TEST_F(DispfileTest, FewerLinesThanWindowBarCrossesBlankRowsAndTextStays) {
  session.repeat(scan::kDown, 30);
  session.keys({scan::kPgDn, scan::kPgUp});
  view(numbered_lines(3));
  EXPECT_EQ(session.row(0, 0), "Line 0001");
  EXPECT_EQ(session.row(0, 3), "");
  EXPECT_EQ(session.bar_row(5, 31), 5);
  EXPECT_EQ(session.bar_row(23, 31), 23);
  for (std::size_t f = 0; f + 1 < session.frames.size(); ++f) {
    EXPECT_EQ(session.row(f, 0), "Line 0001") << f;
    EXPECT_EQ(session.row(f, 2), "Line 0003") << f;
  }
  EXPECT_EQ(session.bar_row(32, 31), 23);
}

TEST_F(DispfileTest, PgDnAcrossTheBlockEndMovesOneLineFewer) {
  // 11-byte lines: the first block holds lines 1 to 372 whole.
  session.repeat(scan::kPgDn, 15);
  session.keys({scan::kPgUp});
  view(numbered_lines(2000));
  EXPECT_EQ(session.row(14, 0), "Line 0337");
  EXPECT_EQ(session.row(15, 0), "Line 0360");  // 23 lines further
  EXPECT_EQ(session.row(15, 23), "Line 0383");
  EXPECT_EQ(session.bar_row(15, 31), 0);
  EXPECT_EQ(session.row(16, 0), "Line 0337");  // back across the reload, again one fewer
}

TEST_F(DispfileTest, ScrollsLineByLineThroughManyBlocksBothWays) {
  // Every line down and up must show the neighbouring line, across every
  // block reload (a reload step itself shows no change).
  const int lines = 1200;
  session.repeat(scan::kDown, 23 + 2000);
  session.repeat(scan::kUp, 23 + 2000);
  view(numbered_lines(lines));
  auto top_number = [&](std::size_t f) { return std::stoi(session.row(f, 0).substr(5)); };
  for (std::size_t f = 24; f < session.frames.size() - 1; ++f) {
    const int step = top_number(f) - top_number(f - 1);
    EXPECT_TRUE(step == 0 || step == 1 || step == -1) << f;
    EXPECT_EQ(std::stoi(session.row(f, 23).substr(5)), top_number(f) + 23) << f;
  }
  EXPECT_EQ(session.row(23 + 2000, 23), "Line 1200");
  EXPECT_EQ(session.row(session.frames.size() - 2, 0), "Line 0001");
}

TEST_F(DispfileTest, HorizontalOffsetRunsFromOneToMaxWidthMinusWindowWidth) {
  std::string line;
  for (int i = 0; i < 120; ++i) line += char('!' + i % 90);
  struct OffsetCase {
    const char* name;
    std::vector<std::uint8_t> scans;
    int offset;
  };
  const OffsetCase cases[] = {
      {"end_shows_columns_10_to_89", {scan::kEnd}, 10},
      {"right_steps_by_5", {scan::kRight}, 6},
      {"right_stops_at_10", {scan::kRight, scan::kRight, scan::kRight}, 10},
      {"ctrl_right_stops_at_10", {scan::kCtrlRight}, 10},
      {"left_not_below_1", {scan::kRight, scan::kLeft, scan::kLeft}, 1},
      {"ctrl_left_not_below_1", {scan::kEnd, scan::kCtrlLeft}, 1},
      {"home_back_to_1", {scan::kEnd, scan::kHome}, 1},
  };
  for (const auto& c : cases) {
    ViewerSession s;
    for (auto k : c.scans) s.terminal.press_scan(k);
    dir.write("WIDE.TXT", line + "\r\n");
    s.view(dir / "WIDE.TXT", callers_args());
    const std::size_t f = c.scans.size();
    EXPECT_EQ(s.row(f, 0), line.substr(std::size_t(c.offset - 1), 80)) << c.name;
  }
}

TEST_F(DispfileTest, RegressionMaxWidthEqualToWindowWidthKeepsOffsetAtOne) {
  // Maximum line width - window width is 0 here; an offset of 0 would show
  // the byte before each line.
  ViewerArgs args = callers_args();
  args.max_width = 80;
  session.keys({scan::kEnd, scan::kRight, scan::kCtrlRight});
  view("ab\r\ncd\r\n", args);
  for (std::size_t f = 1; f <= 3; ++f) {
    EXPECT_EQ(session.row(f, 0), "ab") << f;
    EXPECT_EQ(session.row(f, 1), "cd") << f;
  }
}

TEST_F(DispfileTest, CharactersBeyondMaxWidthAreNotShown) {
  ViewerArgs args = callers_args();
  args.max_width = 50;  // narrower than the window: the offset stays at 1
  session.keys({scan::kEnd});
  view(std::string(50, 'a') + "bc" + "\r\n", args);
  EXPECT_EQ(session.row(1, 0), std::string(50, 'a'));
}

TEST_F(DispfileTest, EnterEndsTheViewingThoughNotListed) {
  session.terminal.type("\r");
  EXPECT_EQ(view(numbered_lines(5)), "\r");
}

TEST_F(DispfileTest, ExtendedKeyWithoutCodeIsIgnored) {
  ViewerArgs args = callers_args();
  args.exit_keys = "q\x18";  // Down is listed but has an action of its own
  session.keys({scan::kShiftF1, scan::kDown});
  session.terminal.type("xq");
  EXPECT_EQ(view(numbered_lines(5), args), "q");
  EXPECT_EQ(session.frames.size(), 5u);  // all four keys were read, the last one ended it
  EXPECT_EQ(session.bar_row(2, 31), 1);
}

TEST_F(DispfileTest, ListedExitKeysEndTheViewing) {
  ViewerArgs args = callers_args();
  args.exit_keys = std::string("\x1b") + char(141);  // F1
  session.keys({scan::kF1});
  EXPECT_EQ(view(numbered_lines(5), args), std::string(1, char(141)));
}

TEST_F(DispfileTest, ControlLettersShareTheCursorKeysActions) {
  session.terminal.type("\x18\x18\x05");  // Ctrl+X, Ctrl+X, Ctrl+E
  view(numbered_lines(5));
  EXPECT_EQ(session.bar_row(2, 31), 2);
  EXPECT_EQ(session.bar_row(3, 31), 1);
}

TEST_F(DispfileTest, PlainModeUpAndDownScrollTheText) {
  ViewerArgs args = callers_args();
  args.plain = true;
  session.keys({scan::kDown, scan::kDown, scan::kUp});
  view(numbered_lines(100), args);
  EXPECT_EQ(session.row(1, 0), "Line 0002");
  EXPECT_EQ(session.row(2, 0), "Line 0003");
  EXPECT_EQ(session.cursors[2].row, 23);
  EXPECT_EQ(session.row(3, 0), "Line 0002");
  EXPECT_EQ(session.cursors[3].row, 0);
  EXPECT_EQ(session.bar_row(1, 31), -1);  // no bar in plain mode
}

TEST_F(DispfileTest, StartLineMovesTheBarDownFirst) {
  ViewerArgs args = callers_args();
  args.start_line = 30;
  view(numbered_lines(100), args);
  EXPECT_EQ(session.bar_row(0, 31), 23);
  EXPECT_EQ(session.row(0, 0), "Line 0007");
  args.plain = true;
  ViewerSession plain;
  plain.view(dir / "FILE.TXT", args);
  EXPECT_EQ(plain.cursors[0].row, 23);
  EXPECT_EQ(plain.row(0, 23), "Line 0030");
}

TEST_F(DispfileTest, CtrlPgDnThenCtrlPgUpReturnsToTheFirstPage) {
  session.keys({scan::kRight, scan::kCtrlPgDn, scan::kRight, scan::kCtrlPgUp});
  view(numbered_lines(3000));
  EXPECT_EQ(session.row(2, 23), "Line 3000");
  EXPECT_EQ(session.row(2, 0), "Line 2977");
  EXPECT_EQ(session.bar_row(2, 31), 23);
  EXPECT_EQ(session.row(4, 0), "Line 0001");
  EXPECT_EQ(session.bar_row(4, 31), 0);
  EXPECT_EQ(session.row(4, 1), "Line 0002");  // offset back at 1
}

struct OneRowEndCase {
  const char* name;
  std::string content;
  std::string last_row;
};

TEST_F(DispfileTest, EndOfFileInAOneRowWindowShowsTheWholeLastLine) {
  const OneRowEndCase cases[] = {
      {"short_file", "one\r\ntwo\r\nlast line\r\n", "last line"},
      {"empty_last_line", "one\r\ntwo\r\n\r\n", ""},
      {"end_of_file_mark", "one\r\nlast line\r\n\x1a", "last line"},
      {"longer_than_a_block", numbered_lines(2000), "Line 2000"},
  };
  for (const auto& c : cases) {
    ViewerArgs args = callers_args();
    args.top_row = args.bottom_row = 5;
    ViewerSession s;
    s.keys({scan::kCtrlPgDn});
    dir.write("ONE.TXT", c.content);
    s.view(dir / "ONE.TXT", args);
    EXPECT_EQ(s.row(1, 5), c.last_row) << c.name;
    EXPECT_EQ(s.bar_row(1, 31), 5) << c.name;
  }
}

TEST_F(DispfileTest, EndOfFileOnAShortFileShowsItsLines) {
  session.keys({scan::kCtrlPgDn, scan::kDown, scan::kCtrlPgUp, scan::kUp});
  view(numbered_lines(3) + "\x1a");
  EXPECT_EQ(session.row(1, 0), "Line 0001");
  EXPECT_EQ(session.bar_row(1, 31), 23);
  EXPECT_EQ(session.row(2, 0), "Line 0001");
  EXPECT_EQ(session.row(4, 2), "Line 0003");
}

TEST_F(DispfileTest, LfOnlyFileScrollsAcrossBlocks) {
  session.repeat(scan::kPgDn, 20);
  session.keys({scan::kCtrlPgDn, scan::kCtrlPgUp});
  view(numbered_lines(2000, "\n"));
  // 10-byte lines: the first block holds 409 whole lines.
  EXPECT_EQ(session.row(16, 0), "Line 0385");
  EXPECT_EQ(session.row(17, 0), "Line 0408");
  EXPECT_EQ(session.row(21, 23), "Line 2000");
  EXPECT_EQ(session.row(22, 0), "Line 0001");
}

// Lines 0001 to 0100 after a first line of 5,000 bytes (and, in the
// middle, one more): every page shows the lines as they follow each other.
TEST_F(DispfileTest, RegressionALineLongerThanABlockIsOneRowAndTheLinesAfterItFollow) {
  std::string text = std::string(5000, 'L') + "\r\n" + numbered_lines(100);
  text.insert(text.find("Line 0051"), std::string(9000, 'M') + "\r\n");
  session.keys({scan::kPgDn, scan::kPgUp});
  session.repeat(scan::kDown, 30);
  session.repeat(scan::kPgDn, 4);
  session.repeat(scan::kPgUp, 4);
  view(text);
  EXPECT_EQ(session.row(0, 0), std::string(80, 'L'));
  EXPECT_EQ(session.row(0, 1), "Line 0001");
  EXPECT_EQ(session.row(0, 23), "Line 0023");
  // Each page: rows of consecutive lines (the long ones shown by their
  // first 80 characters), the top moving by whole lines.
  std::vector<std::string> lines{std::string(80, 'L')};
  for (int i = 1; i <= 100; ++i) {
    if (i == 51) lines.push_back(std::string(80, 'M'));
    char name[16];
    std::snprintf(name, sizeof name, "Line %04d", i);
    lines.push_back(name);
  }
  for (std::size_t f = 0; f + 1 < session.frames.size(); ++f) {
    const auto top = std::find(lines.begin(), lines.end(), session.row(f, 0));
    ASSERT_NE(top, lines.end()) << f;
    for (int r = 0; r < 24 && top + r < lines.end(); ++r) EXPECT_EQ(session.row(f, r), *(top + r)) << f << " " << r;
  }
  EXPECT_EQ(session.row(1, 0), "Line 0024");  // PgDn: a window's height of lines on
  EXPECT_EQ(session.row(2, 0), std::string(80, 'L'));  // PgUp: the first page again
  EXPECT_EQ(session.row(session.frames.size() - 2, 0), std::string(80, 'L'));
}

TEST_F(DispfileTest, ALineLongerThanTheScanForItsEndIsShownInPieces) {
  // Each piece of the long line begins with a letter of its own.
  std::string long_line(kLongLineScan + 3 * kMaxPiece, 'x');
  for (std::size_t i = 0; i < 6 * kMaxPiece; i += kMaxPiece) long_line[i] = 'A' + char(i / kMaxPiece);
  session.repeat(scan::kDown, 30);
  view("first\r\n" + long_line + "\r\nlast\r\n");
  EXPECT_EQ(session.row(0, 0), "first");
  std::string piece_starts;
  for (std::size_t f = 0; f < session.frames.size(); ++f) {
    const char c = session.row(f, 0).empty() ? ' ' : session.row(f, 0)[0];
    if (c >= 'A' && c <= 'F' && (piece_starts.empty() || piece_starts.back() != c)) piece_starts += c;
  }
  EXPECT_EQ(piece_starts.substr(0, 4), "ABCD");
}

TEST_F(DispfileTest, RegressionLastLineWhoseCrIsTheFirstBlocksLastByteIsShown) {
  // 372 lines of 11 bytes, then "abc" with its CR at offset 4095 and its LF
  // as the file's 4,097th and last byte.
  std::string text = numbered_lines(372) + "abc\r\n";
  ASSERT_EQ(text.size(), 4097u);
  session.keys({scan::kCtrlPgDn});
  view(text);
  EXPECT_EQ(session.row(1, 23), "abc");
  EXPECT_EQ(session.row(1, 22), "Line 0372");
}

TEST_F(DispfileTest, RegressionLinesUpToABlockLongTakeOneRow) {
  // The line's text and CR within the first block (in the longest the CR
  // is the block's last byte and its LF lies in the next block): one row,
  // and the next line after it.
  for (const std::size_t length : {2041u, 3000u, 4088u, 4094u, 4095u}) {
    ViewerSession s;
    dir.write("LONG.TXT", std::string(length, 'x') + "\r\nlast\r\n");
    s.terminal.type("\x1b");
    s.view(dir / "LONG.TXT", callers_args());
    EXPECT_EQ(s.row(0, 0), std::string(80, 'x')) << length;
    EXPECT_EQ(s.row(0, 1), "last") << length;
    EXPECT_EQ(s.row(0, 2), "") << length;
  }
}

TEST_F(DispfileTest, LinesLongerThanHalfABlockAreReachedBackToTheTop) {
  // Lines of 3,000 bytes: moving back by half a block alone would never
  // reach the start of the line before the top one.
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "L" + std::to_string(100 + i) + std::string(2996, '.') + "\r\n";
  ViewerArgs args = callers_args();
  args.bottom_row = 0;  // a one-row window: every line up shows the line before
  session.keys({scan::kCtrlPgDn});
  session.repeat(scan::kUp, 40);
  view(text, args);
  auto number = [&](std::size_t f) { return std::stoi(session.row(f, 0).substr(1, 3)); };
  EXPECT_EQ(number(1), 112);
  for (std::size_t f = 2; f + 1 < session.frames.size(); ++f) {
    const int step = number(f) - number(f - 1);
    EXPECT_TRUE(step == 0 || step == -1) << f;
  }
  EXPECT_EQ(number(session.frames.size() - 2), 101);
}

TEST_F(DispfileTest, RegressionLongLinesThatFillTheBlockDoNotStopTheScroll) {
  // 300-byte lines: fewer than a window's lines fit into a block, so
  // reloading at the top line alone would never move on.
  std::string text;
  for (int i = 1; i <= 60; ++i)
    text += "L" + std::to_string(i) + std::string(297 - std::to_string(i).size(), '.') + "\r\n";
  session.repeat(scan::kDown, 200);
  view(text);
  bool saw_last = false;
  for (std::size_t f = 0; f < session.frames.size(); ++f)
    for (int r = 0; r < 24; ++r) saw_last |= session.row(f, r).rfind("L60.", 0) == 0;
  EXPECT_TRUE(saw_last);
}

TEST_F(DispfileTest, MissingFileReturnsEmptyAndDrawsNothing) {
  session.terminal.type("\r");
  EXPECT_EQ(session.view(dir / "NOSUCH.TXT", callers_args()), "");
  EXPECT_TRUE(session.frames.empty());
  EXPECT_EQ(session.terminal.keys_left(), 1u);
  EXPECT_EQ(session.view(dir.path(), callers_args()), "");  // a directory is no file
}

TEST_F(DispfileTest, KeySourceRunningDryEndsLikeEsc) { EXPECT_EQ(view(numbered_lines(2)), "\x1b"); }

}  // namespace
}  // namespace tarsel::viewer

namespace tarsel::viewer {
namespace {

TEST(DispfileContext, ResolvesTheDosNameAndDrawsIntoTheConsole) {
  tarsel::testing::TempDir dir;
  std::filesystem::create_directory(dir / "DOCS");
  dir.write("DOCS/readme.txt", testing::numbered_lines(40));
  auto ctx = tarsel::testing::make_test_context(dir.path());
  auto& terminal = tarsel::testing::headless(*ctx);
  terminal.press_scan(platform::scan::kDown);
  terminal.type("\x1b");
  const std::string result =
      DISPFILE(*ctx, "C:\\DOCS\\README.TXT", 0, 0, 23, 79, 1, 23, 31, "\x1b", false, 5, 90);
  EXPECT_EQ(result, "\x1b");
  EXPECT_EQ(platform::cell_at(ctx->console.cells(), 0, 0).ch, 'L');
  EXPECT_EQ(terminal.row_text(23).substr(0, 9), "Line 0024");
  EXPECT_EQ(terminal.attr(1, 0), 23);  // the bar is gone after the exit key
  EXPECT_EQ(terminal.cursor().row, 1);
  EXPECT_EQ(DISPFILE(*ctx, "C:\\DOCS\\MISSING.TXT", 0, 0, 23, 79, 1, 23, 31, "\x1b"), "");
}

}  // namespace
}  // namespace tarsel::viewer

namespace tarsel::viewer {
namespace {

// The lines of a file whose line ends are unambiguous (every CR followed by
// LF, or no CR at all and LF line ends), as the viewer reads them.
std::vector<std::string> lines_of(const std::string& content) {
  const bool has_cr = content.find('\r') != std::string::npos;
  const char end = has_cr ? '\r' : '\n';
  const std::size_t skip = has_cr ? 2 : 1;
  std::vector<std::string> lines;
  for (std::size_t at = 0, found; (found = content.find(end, at)) != std::string::npos; at = found + skip)
    lines.push_back(content.substr(at, found - at));
  return lines;
}

// A line as a window row shows it: cut to the maximum line width, padded,
// from the horizontal offset on.
std::string rendered(const std::string& line, int max_width, int offset, int width) {
  max_width = std::min(max_width, 255);
  std::string padded = line.substr(0, static_cast<std::size_t>(max_width));
  padded.resize(static_cast<std::size_t>(std::max(max_width, offset - 1 + width)), ' ');
  return padded.substr(static_cast<std::size_t>(offset - 1), static_cast<std::size_t>(width));
}

struct RandomView {
  std::string content;
  ViewerArgs args;
  std::vector<std::uint8_t> scans;
};

// Runs of text, CR LF, LF and end-of-file marks, or (`lf_only`) of text and
// LF; `plain` keeps every CR followed by LF and no line longer than
// `longest` bytes, so that the lines are those of lines_of(). Otherwise lone CRs and
// CR CR pairs come too, and text runs of up to 6,000 bytes.
RandomView random_view(unsigned seed, bool plain, bool lf_only, std::size_t longest = 4000) {
  constexpr std::uint8_t kScans[] = {scan::kUp,       scan::kDown,     scan::kPgUp,     scan::kPgDn,
                                     scan::kLeft,     scan::kRight,    scan::kHome,     scan::kEnd,
                                     scan::kCtrlPgDn, scan::kCtrlPgUp, scan::kCtrlLeft, scan::kCtrlRight};
  std::mt19937 rng(seed);
  RandomView v;
  const int size = std::uniform_int_distribution<int>(0, 30000)(rng);
  std::size_t line_length = 0;
  while (static_cast<int>(v.content.size()) < size) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    const int most = plain ? static_cast<int>(longest) * 3 / 4 : 6000;
    const int run = std::uniform_int_distribution<int>(1, kind == 0 ? most : 120)(rng);
    std::string piece = kind <= 2   ? std::string(std::size_t(run), char('a' + kind))
                        : kind <= 5 ? "\r\n"
                        : kind == 6 ? "\r"
                        : kind == 7 ? "\n"
                        : kind == 8 ? "\r\r"
                                    : "\x1a";
    if (plain && (kind == 6 || kind == 8)) piece = "\n";
    if (lf_only && piece.find('\r') != std::string::npos) piece = "\n";
    if (plain) {
      const std::string line_end = lf_only ? "\n" : "\r\n";
      const bool ends = piece == line_end || (lf_only && piece == "\n");
      if (!ends && line_length + piece.size() > longest) {
        v.content += line_end;
        line_length = 0;
      }
      line_length = ends ? 0 : line_length + piece.size();
    }
    v.content += piece;
  }
  // A plain file's last line has its line end too (a line without one is
  // not shown, however long).
  if (plain) v.content += lf_only ? "\n" : "\r\n";
  v.args = callers_args();
  v.args.top_row = std::uniform_int_distribution<int>(0, 12)(rng);
  v.args.bottom_row = std::uniform_int_distribution<int>(v.args.top_row, 24)(rng);
  v.args.left_col = std::uniform_int_distribution<int>(0, 40)(rng);
  v.args.right_col = std::uniform_int_distribution<int>(v.args.left_col, 79)(rng);
  v.args.plain = seed % 3 == 0;
  v.args.max_width = std::uniform_int_distribution<int>(0, 300)(rng);  // above 255 counts as 255
  v.args.start_line = std::uniform_int_distribution<int>(0, 500)(rng);
  for (int k = 0; k < 300; ++k)
    v.scans.push_back(kScans[std::uniform_int_distribution<std::size_t>(0, std::size(kScans) - 1)(rng)]);
  return v;
}

// Files of CRs, LFs, end-of-file marks and text in random runs, viewed
// with random keys in random windows: the viewer must stay inside the
// file's data and inside its window (the sanitizer build checks the first).
TEST(DispfileRandomFiles, StayInsideTheDataAndTheWindow) {
  tarsel::testing::TempDir dir;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const RandomView v = random_view(seed, false, false);
    dir.write("R.TXT", v.content);
    testing::ViewerSession s;
    for (std::uint8_t k : v.scans) s.terminal.press_scan(k);
    for (int r = 0; r < platform::kRows; ++r)
      for (int c = 0; c < platform::kCols; ++c) platform::cell_at(s.cells, r, c).ch = '#';
    EXPECT_EQ(s.view(dir / "R.TXT", v.args), "\x1b") << seed;
    for (int r = 0; r < platform::kRows; ++r)
      for (int c = 0; c < platform::kCols; ++c) {
        const bool inside =
            r >= v.args.top_row && r <= v.args.bottom_row && c >= v.args.left_col && c <= v.args.right_col;
        const std::uint8_t ch = platform::cell_at(s.cells, r, c).ch;
        EXPECT_EQ(ch == '#', !inside) << seed << " " << r << "," << c;
      }
  }
}

// The horizontal offset after each key, as the key table moves it.
std::vector<int> offsets_after_keys(const RandomView& v) {
  const int width = v.args.right_col - v.args.left_col + 1;
  const int most = std::max(1, std::min(v.args.max_width, 255) - width);
  std::vector<int> offsets{1};
  for (std::uint8_t k : v.scans) {
    int o = offsets.back();
    switch (k) {
      case scan::kLeft:
        o -= v.args.step;
        break;
      case scan::kRight:
        o += v.args.step;
        break;
      case scan::kCtrlLeft:
        o -= 16;
        break;
      case scan::kCtrlRight:
        o += 16;
        break;
      case scan::kHome:
      case scan::kCtrlPgUp:
      case scan::kCtrlPgDn:
        o = 1;
        break;
      case scan::kEnd:
        o = most;
        break;
      default:
        break;
    }
    offsets.push_back(std::clamp(o, 1, most));
  }
  return offsets;
}

// Every page shown is a run of consecutive lines of the file, each at the
// horizontal offset the keys set, with blank rows only after them.
void expect_consecutive_pages(std::size_t longest) {
  tarsel::testing::TempDir dir;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const RandomView v = random_view(seed, true, seed % 5 == 0, longest);
    dir.write("R.TXT", v.content);
    testing::ViewerSession s;
    for (std::uint8_t k : v.scans) s.terminal.press_scan(k);
    s.view(dir / "R.TXT", v.args);
    const std::vector<std::string> lines = lines_of(v.content);
    const std::vector<int> offsets = offsets_after_keys(v);
    const int width = v.args.right_col - v.args.left_col + 1;
    const std::string blank(static_cast<std::size_t>(width), ' ');
    std::map<int, std::map<std::string, std::vector<std::size_t>>> by_offset;
    int wrong_pages = 0;
    for (std::size_t f = 0; f + 1 < s.frames.size(); ++f) {
      const int offset = offsets.at(f);
      auto& starts = by_offset[offset];
      if (starts.empty())
        for (std::size_t i = 0; i < lines.size(); ++i)
          starts[rendered(lines[i], v.args.max_width, offset, width)].push_back(i);
      std::vector<std::string> rows;
      for (int r = v.args.top_row; r <= v.args.bottom_row; ++r) {
        std::string row;
        for (int c = v.args.left_col; c <= v.args.right_col; ++c)
          row += static_cast<char>(platform::cell_at(s.frames[f], r, c).ch);
        rows.push_back(row);
      }
      auto page_of_lines_from = [&](std::size_t first) {
        std::size_t r = 0;
        while (r < rows.size() && first + r < lines.size() &&
               rows[r] == rendered(lines[first + r], v.args.max_width, offset, width))
          ++r;
        for (; r < rows.size(); ++r)
          if (rows[r] != blank) return false;
        return true;
      };
      bool consecutive =
          std::all_of(rows.begin(), rows.end(), [&](const std::string& r) { return r == blank; });
      if (auto it = starts.find(rows[0]); it != starts.end())
        for (std::size_t first : it->second) consecutive = consecutive || page_of_lines_from(first);
      if (!consecutive) ++wrong_pages;
    }
    EXPECT_EQ(wrong_pages, 0) << "seed " << seed;
  }
}

TEST(DispfileRandomFiles, EveryPageShowsConsecutiveLinesOfTheFile) { expect_consecutive_pages(4000); }

// Lines of up to 20,000 bytes, longer than a block: each is one row.
TEST(DispfileRandomFiles, EveryPageShowsConsecutiveLinesWhateverTheirLength) { expect_consecutive_pages(20000); }

}  // namespace
}  // namespace tarsel::viewer
