#pragma once
// The command processor's reading of one command line: stages joined by
// "|", each with its words and its redirections "<", ">" and ">>". Words are
// separated by blanks and tabs; double quotes keep blanks inside one word
// (the quotes themselves are dropped). "|", "<" and ">" end a word wherever
// they stand outside quotes, as in "echo y|del x >nul".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::command {

struct OutputRedirect {
  std::string target;
  bool append = false;
};

struct SimpleCommand {
  std::vector<std::string> words;
  std::optional<std::string> input;
  std::optional<OutputRedirect> output;
};

struct ParsedLine {
  std::vector<SimpleCommand> stages;  // empty for a blank line
  std::string error;                  // set when the line cannot be run
  bool ok() const { return error.empty(); }
};

// A pure function of the text: no files are touched.
ParsedLine parse_command_line(std::string_view line);

}  // namespace tarsel::command
