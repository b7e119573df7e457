#pragma once
// Running a host program for its output, bounded in bytes and in time:
// its standard output is collected up to a limit, and when it writes more
// or runs past its time it is killed. It runs in a session of its own (no
// controlling terminal, so nothing can ask for a password there), with
// standard input and error on /dev/null, in the working directory given,
// and may be handed one open file as its descriptor 3.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tarsel::platform {

struct BoundedRun {
  std::vector<std::string> argv;  // argv[0]: the program's absolute path
  std::filesystem::path directory;
  int descriptor_3 = -1;  // an open file the program gets as descriptor 3, or -1
  std::size_t output_limit = 1 << 20;
  std::chrono::milliseconds time_limit{10'000};
};

struct BoundedOutput {
  int status = -1;  // the exit status; -1 when it could not run or was killed
  std::string output;
  bool cut = false;        // it wrote more than the limit
  bool timed_out = false;  // it ran past its time
};

BoundedOutput run_bounded(const BoundedRun& run);

}  // namespace tarsel::platform
