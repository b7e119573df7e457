#pragma once
// What a command processor started by the model tells its parent: the exit
// code of every program it ran (the parent's termination tracker counts
// them) and the drive map with the current directories it leaves behind (in
// DOS a child's change of directory holds for the parent too). The report is
// a small text file named in the child's environment; a processor that
// writes nothing reports no inner programs. The parent keeps it in an
// anonymous memory file that the child receives as descriptor
// kChildReportFd and names as kChildReportPath: no file in a shared
// directory tells anyone when a child starts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::machine {

inline constexpr const char* kReportVariable = "TARSEL_STATUS_FILE";
inline constexpr const char* kDrivesVariable = "TARSEL_DRIVES";
inline constexpr int kChildReportFd = 3;
inline constexpr const char* kChildReportPath = "/proc/self/fd/3";

struct ChildReport {
  std::vector<int> inner_exit_codes;  // in the order the programs ended
  std::optional<std::string> drives;  // Drives::to_environment_value() form
};

// Appended by the child, one line each.
void report_inner_exit(const std::string& report_path, int code);
void report_drives(const std::string& report_path, std::string_view drives_value);

ChildReport read_child_report(const std::string& report_path);

}  // namespace tarsel::machine
