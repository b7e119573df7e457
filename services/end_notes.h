#pragma once
// What the program leaves on standard error once it has given the terminal
// back: the files a run wrote and where, and each thing that was refused
// on the way, which the screen showed only for a moment. Each line once,
// in the order it was first noted.
#include <string>
#include <vector>

namespace tarsel {

class EndNotes {
 public:
  void add(std::string line);
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace tarsel
