#pragma once
// Wrapped lines of a text: MEMOLINE(text, width, n, tab, wrap).
//
// The result is empty unless the text is a text, n >= 1 and 5 <= width <= 254.
// A tab size of 2 or less becomes 2, one of width or more becomes width - 1.
// The result is empty when the text ends before line n; otherwise it is line
// n padded with blanks to exactly `width` columns. With wrap on, a line ends
// at CR LF (both skipped) or when the next character would pass `width`
// columns: a blank there ends the line and is skipped; otherwise the line
// ends after its last blank or tab, or, with none, just before that
// character. Tabs advance to the next multiple of the tab size. A soft line
// end (bytes 141 10) counts as one blank after a non-blank, else as nothing.
// With wrap off, lines end only at CR LF and are cut at `width`.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/value.h"

namespace tarsel::screen {

std::string MEMOLINE(const tables::Value& text, int width = 79, int n = 1, int tab = 4, bool wrap = true);

// Breaks a text into lines of at most `width` columns by the rules above
// (tabs expanded, no padding); for windows that show a whole text.
class LineBreaker {
 public:
  LineBreaker(std::string_view text, int width, int tab, bool wrap);
  // The next line; false at the end of the text.
  bool next(std::string& line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int width_, tab_;
  bool wrap_;
};

std::vector<std::string> wrapped_lines(std::string_view text, int width, int tab = 4);

}  // namespace tarsel::screen
