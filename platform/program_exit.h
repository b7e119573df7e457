#pragma once
// Ending the program from deep inside an operation (a refused retry, a fatal
// service failure, the runner's fatal stop) throws ProgramExit. The entry
// point catches it, closes every table and file, restores the terminal and
// exits with the code. Tests catch it to check that the program would end.
#include <stdexcept>
#include <string>

namespace tarsel {

class ProgramExit : public std::runtime_error {
 public:
  explicit ProgramExit(int code, std::string why = "program end")
      : std::runtime_error(std::move(why)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace tarsel
