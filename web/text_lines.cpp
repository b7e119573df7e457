/*
 * Cuts the bytes at the first 1Ah, then splits and converts in one forward pass.
 */
#include "web/text_lines.h"

#include "platform/cp437.h"

namespace tarsel::web {

std::vector<std::string> text_lines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(platform::cp437_to_utf8(bytes.substr(start)));
      break;
    }
    lines.push_back(platform::cp437_to_utf8(bytes.substr(start, end - start)));
    // The pair counts as one ending: "a\r\nb" gives two lines, not three.
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

}  // namespace tarsel::web
