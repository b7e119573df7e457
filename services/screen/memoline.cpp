/*
 * Cuts a text into display lines, one for each call of next(), which goes on from where the last
 * call stopped. MEMOLINE() therefore steps through all the lines before the one it wants, while
 * wrapped_lines() collects them until the text is used up.
 */
#include "services/screen/memoline.h"

#include <algorithm>

namespace tarsel::screen {
namespace {

constexpr unsigned char kSoftReturn = 141;

bool is_soft_line_end(std::string_view t, std::size_t i) {
  return static_cast<unsigned char>(t[i]) == kSoftReturn && i + 1 < t.size() && t[i + 1] == '\n';
}

bool is_hard_line_end(std::string_view t, std::size_t i) {
  return t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n';
}

}  // namespace

// A tab never takes more than a whole line, so every line takes at least one
// character of the text.
LineBreaker::LineBreaker(std::string_view text, int width, int tab, bool wrap)
    : text_(text), width_(std::max(width, 1)), tab_(std::clamp(tab, 1, width_)), wrap_(wrap) {}

// False means the text is used up; an empty line still gives true. "a" with a hard line end after
// it is one line, with no empty line following.
bool LineBreaker::next(std::string& line) {
  line.clear();
  if (pos_ >= text_.size()) return false;
  std::size_t i = pos_;
  std::size_t break_at = std::string_view::npos;  // text position after the last blank or tab
  std::size_t line_at_break = 0;                  // line length up to there
  int col = 0;
  while (i < text_.size()) {
    if (is_hard_line_end(text_, i)) {
      pos_ = i + 2;
      return true;
    }
    char c = text_[i];
    std::size_t used = 1;
    if (is_soft_line_end(text_, i)) {
      used = 2;
      // A soft line end counts as a blank, but is dropped at the start of a line or after a blank,
      // so that no second blank appears.
      if (line.empty() || line.back() == ' ') {
        i += used;
        continue;
      }
      c = ' ';
    }
    // A tab runs to the next tab stop: with stops every 4 columns, it takes 3 from column 5.
    const int advance = c == '\t' ? tab_ - col % tab_ : 1;
    if (col + advance > width_) {
      if (!wrap_) {  // cut the line and skip to its end
        while (i < text_.size() && !is_hard_line_end(text_, i)) ++i;
        pos_ = i < text_.size() ? i + 2 : i;
        return true;
      }
      // A blank that does not fit is swallowed, so the next line does not begin with it.
      if (c == ' ') {
        pos_ = i + used;
      } else if (break_at != std::string_view::npos) {
        // Goes back to just after the last blank: "one two three" in ten columns gives "one two "
        // and resumes at "three".
        line.resize(line_at_break);
        pos_ = break_at;
      } else {
        // A word longer than the whole line is cut at the width.
        pos_ = i;
      }
      return true;
    }
    line.append(static_cast<std::size_t>(advance), c == '\t' ? ' ' : c);
    col += advance;
    i += used;
    if (c == ' ' || c == '\t') {
      break_at = i;
      line_at_break = line.size();
    }
  }
  pos_ = i;
  return true;
}

// An argument out of range and a line number past the end both give an empty string; a line that
// exists is padded to the width.
std::string MEMOLINE(const tables::Value& text, int width, int n, int tab, bool wrap) {
  if (!text.is_text() || n < 1 || width < 5 || width > 254) return std::string();
  tab = std::clamp(tab, 2, width - 1);
  LineBreaker breaker(text.as_text(), width, tab, wrap);
  std::string line;
  for (int i = 1; i <= n; ++i)
    if (!breaker.next(line)) return std::string();
  line.resize(static_cast<std::size_t>(width), ' ');
  return line;
}

std::vector<std::string> wrapped_lines(std::string_view text, int width, int tab) {
  // The inner max keeps the upper bound at 2 or more for narrow widths, since std::clamp needs
  // bounds in order.
  LineBreaker breaker(text, width, std::clamp(tab, 2, std::max(2, width - 1)), true);
  std::vector<std::string> lines;
  std::string line;
  while (breaker.next(line)) lines.push_back(line);
  return lines;
}

}  // namespace tarsel::screen
