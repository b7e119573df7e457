#include "tools/command/terminal_text.h"

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/support/drive_d.h"
#include "tests/support/temp_dir.h"
#include "tools/command/command_processor.h"
#include "tools/command/external_program.h"

namespace tarsel::command {
namespace {

// Whether `bytes` hold a control other than a line end: a C0 byte, DEL, a
// raw 8-bit control, or one of U+0080..U+009F in UTF-8 (C2 80..C2 9F).
bool holds_control(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // A terminal may turn a line end into CR LF on output, so CR passes too.
    if (b == '\n' || b == '\r') continue;
    if (b < 0x20 || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + 1]);
      // The cent sign that code page 437 has at 9Bh is C2 A2 in UTF-8 and passes here; the control
      // U+009B is C2 9B and does not.
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

TEST(TerminalText, EveryControlByteBecomesASymbolAndLineEndsStay) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case kCases[] = {
      {"title setting (OSC)", "\x1b]0;owned\x07"},
      {"screen clearing (CSI)", "\x1b[2J\x1b[H"},
      {"8-bit CSI as a raw byte", "\x9b" "2J"},
      {"8-bit CSI in UTF-8", "\xc2\x9b" "2J"},
      {"8-bit OSC in UTF-8", "\xc2\x9d" "0;x\xc2\x9c"},
      {"delete and backspace", "\x7f\x08"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(holds_control(terminal_form(c.text, platform::GlyphSet::kUtf8)));
    // Outside UTF-8 every byte reaches the terminal as ASCII.
    const std::string ascii = terminal_form(c.text, platform::GlyphSet::kLineDrawing);
    EXPECT_FALSE(holds_control(ascii));
    EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
        << ascii;
  }
  EXPECT_EQ(terminal_form("A\nB", platform::GlyphSet::kUtf8), "A\nB");
  EXPECT_EQ(terminal_form("\x1b", platform::GlyphSet::kUtf8), "\xe2\x86\x90");  // the code page's left arrow
  EXPECT_EQ(terminal_form("\x1b\x9b\x82t\n", platform::GlyphSet::kLineDrawing), "<cet\n");
}

// A pseudo-terminal: the processor writes to its slave side, the test
// reads what a terminal would have received from the master side.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // A failure here leaves slave_ null, which the test asserts against; the destructor still
    // closes master_.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave >= 0) slave_ = ::fdopen(slave, "w");
  }
  ~PseudoTerminal() {
    if (slave_) std::fclose(slave_);
    if (master_ >= 0) ::close(master_);
  }
  std::FILE* slave() const { return slave_; }
  std::string received() const {
    std::fflush(slave_);
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    // The slave side stays open, so no end of file comes: 200 ms without new bytes ends the
    // reading.
    while (::poll(&p, 1, 200) > 0) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  std::FILE* slave_ = nullptr;
};

TEST(TerminalText, NameWithControlsInAMessageReachesTheTerminalAsSymbols) {
  PseudoTerminal pty;
  ASSERT_NE(pty.slave(), nullptr);
  testing::TempDir dir;
  const platform::Drives drives = testing::drive_d_at(dir.path());
  CommandProcessor processor(ShellState{drives, platform::Printer{}, {}, "/usr/bin:/bin", "", false, 0});
  std::FILE* in = std::tmpfile();
  processor.run_line("copy \"D:\\\x1b]0;owned\x07\xc2\x9b" "2J.ZIP\" D:\\X.ZIP", in, pty.slave(), pty.slave());
  std::fclose(in);
  const std::string shown = pty.received();
  EXPECT_NE(shown.find("File not found"), std::string::npos) << shown;
  // Finding the name, here in upper case, shows that the message quotes it, so the last check has
  // something to judge.
  EXPECT_NE(shown.find("OWNED"), std::string::npos) << shown;
  EXPECT_FALSE(holds_control(shown)) << shown;
}

// A C1 CSI and OSC, an ESC sequence and a line end, as a name in the
// unpacking program's warning carries them.
const std::string kChildBytes = "a\x9b" "b\x9d" "c\x1b[2Jd\n";

int run_printf(std::FILE* out) {
  testing::TempDir dir;
  const ShellState state{testing::drive_d_at(dir.path()), platform::Printer{}, {}, "/usr/bin:/bin", "", false, 0};
  std::FILE* in = std::fopen("/dev/null", "r");
  const int code = run_program(state, "/usr/bin/printf", {kChildBytes}, in, out, out);
  std::fclose(in);
  return code;
}

// The locale the terminal's character set is read from, for one test.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* lc_all) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    ::setenv("LC_ALL", lc_all, 1);
  }
  ~ScopedLocale() {
    if (old_)
      ::setenv("LC_ALL", old_->c_str(), 1);
    else
      ::unsetenv("LC_ALL");
  }

 private:
  std::optional<std::string> old_;
};

TEST(TerminalText, WhatAProgramWritesToTheTerminalGoesThroughTheSameMapping) {
  const ScopedLocale utf8("C.UTF-8");
  PseudoTerminal pty;
  ASSERT_NE(pty.slave(), nullptr);
  EXPECT_EQ(run_printf(pty.slave()), 0);
  // CSI as the cent sign, OSC as the yen sign, ESC as the left arrow (the
  // terminal's line discipline makes the line end CR LF).
  EXPECT_EQ(pty.received(), "a\xc2\xa2" "b\xc2\xa5" "c\xe2\x86\x90[2Jd\r\n");
}

TEST(TerminalText, WhatAProgramWritesToAnEightBitTerminalIsAscii) {
  const ScopedLocale eight_bit("C");
  PseudoTerminal pty;
  ASSERT_NE(pty.slave(), nullptr);
  EXPECT_EQ(run_printf(pty.slave()), 0);
  EXPECT_EQ(pty.received(), "acbYc<[2Jd\r\n");
}

TEST(TerminalText, WhatAProgramWritesIntoAFileStaysByteForByte) {
  std::FILE* file = std::tmpfile();
  EXPECT_EQ(run_printf(file), 0);
  std::rewind(file);
  char buf[64] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf, file);
  std::fclose(file);
  EXPECT_EQ(std::string(buf, n), kChildBytes);
}

}  // namespace
}  // namespace tarsel::command
