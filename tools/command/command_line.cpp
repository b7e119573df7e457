/*
 * Splits the text of one command line into pipe stages in a single pass from left to right. A
 * cursor hands out words, while the parsing loop looks at the next character that is not blank: an
 * operator is consumed there, and anything else begins a word. The stage being built moves into
 * the result at each "|" and once more at the end, and a failure drops the stages gathered so far.
 */
#include "tools/command/command_line.h"

namespace tarsel::command {

namespace {

constexpr const char* kSyntaxError = "Syntax error";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void advance() { ++pos_; }

  // A word up to a blank or an operator outside quotes; nullopt when none.
  std::optional<std::string> word() {
    skip_blanks();
    std::string out;
    // `any` tells "" from no word at all: the quotes alone set it, so an empty word comes back
    // instead of nullopt.
    bool any = false, quoted = false;
    while (!at_end()) {
      const char c = peek();
      if (c == '"') {
        quoted = !quoted;
        any = true;
        advance();
        continue;
      }
      if (!quoted && (is_blank(c) || c == '|' || c == '<' || c == '>')) break;
      out += c;
      any = true;
      advance();
    }
    if (!any) return std::nullopt;
    return out;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

ParsedLine parse_command_line(std::string_view line) {
  ParsedLine out;
  Reader in(line);
  SimpleCommand current;
  auto fail = [&] {
    out.stages.clear();
    out.error = kSyntaxError;
    return out;
  };
  for (;;) {
    in.skip_blanks();
    if (in.at_end()) break;
    const char c = in.peek();
    if (c == '|') {
      if (current.words.empty()) return fail();
      out.stages.push_back(std::move(current));
      // A moved-from optional still holds a value, so without this reset a stage's redirections
      // would carry over to the next stage.
      current = {};
      in.advance();
      continue;
    }
    if (c == '<' || c == '>') {
      in.advance();
      bool append = false;
      if (c == '>' && !in.at_end() && in.peek() == '>') {
        append = true;
        in.advance();
      }
      auto target = in.word();
      if (!target || target->empty()) return fail();
      if (c == '<')
        current.input = *target;
      else
        current.output = OutputRedirect{*target, append};
      continue;
    }
    auto w = in.word();
    if (!w) break;
    current.words.push_back(std::move(*w));
  }
  if (current.words.empty()) {
    // Reached with no pending words: "echo y |" fails for its stored stage and ">nul" for its
    // redirection, while a blank line passes.
    if (!out.stages.empty() || current.input || current.output) return fail();
    return out;
  }
  out.stages.push_back(std::move(current));
  return out;
}

}  // namespace tarsel::command
