#pragma once
// The printer device PRN on a Linux host. Bytes written to PRN go, by the
// first of these that is configured:
//   TARSEL_PRN_FILE=/path     appended to that file as they are written;
//   TARSEL_PRN_COMMAND=cmd    one print job per end_job(), piped into the
//                             command (run by /bin/sh -c, output discarded);
//   lpr on the PATH           as a print command (platform/program_search.h).
// With none of them there is no printer and every write fails with
// Status::NotReady, which callers report as "printer not ready"; a print
// command that fails (non-zero exit) fails the job the same way.
#include <string>
#include <string_view>

#include "platform/drives.h"
#include "platform/status.h"

namespace tarsel::platform {

class Printer {
 public:
  // No printer: every write is refused.
  Printer() = default;
  static Printer from_environment(const EnvLookup& env);
  Printer(Printer&& other) noexcept;
  Printer& operator=(Printer&& other) noexcept;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  // An unfinished job is handed to the print command.
  ~Printer();

  bool available() const { return kind_ != Kind::kNone; }
  // The reason the program ends with when the user gives up on a printer
  // that is not ready: "printer not ready", and with no printer at all how
  // to give Tarsel one.
  std::string not_ready_text() const;

  // Adds bytes to the current print job.
  Status write(std::string_view bytes);
  // Ends the current print job. A print command receives the job's bytes now
  // and its failure is reported here; the job is dropped either way, so a
  // retry prints it once.
  Status end_job();

 private:
  enum class Kind { kNone, kFile, kCommand };
  Status spool(std::string_view bytes);
  Status run_command();
  void discard_spool();

  Kind kind_ = Kind::kNone;
  std::string target_;  // the file, or the command
  bool via_shell_ = false;
  std::string spool_dir_ = "/tmp";
  int spool_fd_ = -1;
};

}  // namespace tarsel::platform
