#pragma once
// Starts a host program as the model's child process and waits for it. The
// child gets the terminal's interrupt key with its default action while the
// parent ignores it for the time of the wait, so that key ends the child and
// never the application.
#include <string>
#include <vector>

namespace tarsel::machine {

struct HostChildRequest {
  std::string program;                 // host path
  std::vector<std::string> arguments;  // after argv[0]
  std::vector<std::string> environment;
  std::string directory;  // host working directory of the child
  int directory_fd = -1;  // when >= 0, the child's working directory instead of `directory`
  int report_fd = -1;     // when >= 0, the child's kChildReportFd (see child_report.h)
};

struct HostChildResult {
  int spawn_error = 0;       // errno of a failed start, else 0
  int exit_code = 0;         // 0..255; a child ended by a signal counts as 128 + signal
  bool interrupted = false;  // ended by the terminal's interrupt key (SIGINT)
};

HostChildResult run_host_child(const HostChildRequest& request);

}  // namespace tarsel::machine
