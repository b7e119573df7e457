/*
 * Appends exit codes and the drive map to a report file and reads them back. The drive map must be
 * written last, because the reader takes everything after its keyword as the value and stops
 * there.
 */
#include "platform/machine/child_report.h"

#include <fstream>
#include <sstream>

namespace tarsel::machine {

void report_inner_exit(const std::string& report_path, int code) {
  if (report_path.empty()) return;
  std::ofstream out(report_path, std::ios::app | std::ios::binary);
  out << "EXIT " << code << '\n';
}

// The drive map may hold any byte but NUL; it goes last, to the end of file.
void report_drives(const std::string& report_path, std::string_view drives_value) {
  if (report_path.empty()) return;
  std::ofstream out(report_path, std::ios::app | std::ios::binary);
  out << "DRIVES " << drives_value;
}

ChildReport read_child_report(const std::string& report_path) {
  ChildReport report;
  std::ifstream in(report_path, std::ios::binary);
  // A file that cannot be opened reads as empty and gives an empty report.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t pos = 0;
  while (pos < all.size()) {
    if (all.compare(pos, 7, "DRIVES ") == 0) {
      report.drives = all.substr(pos + 7);
      break;
    }
    auto end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    const auto line = all.substr(pos, end - pos);
    if (line.rfind("EXIT ", 0) == 0) {
      try {
        // Only the low byte is kept: 256 counts as 0 and -1 as 255.
        report.inner_exit_codes.push_back(std::stoi(line.substr(5)) & 0xFF);
      } catch (const std::exception&) {
        // A damaged line counts for nothing.
      }
    }
    // For a last line without a newline this goes past the size and ends the loop.
    pos = end + 1;
  }
  return report;
}

}  // namespace tarsel::machine
