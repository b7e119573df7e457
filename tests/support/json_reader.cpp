/*
 * Reads JSON text by recursive descent into a tree of Json values. value() chooses a method by the
 * next character, and array() and object() call it again for their members; all share one position
 * that only moves forward. parse_json() reads a single value, then finish() rejects anything but
 * white space behind it.
 */
#include "tests/support/json_reader.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/cp437.h"

namespace tarsel::testing {
namespace {

class Parser {
 public:
  // Holds a view, not a copy, so the text must outlive the parser.
  explicit Parser(std::string_view text) : s_(text) {}

  Json value() {
    skip_space();
    if (at_ >= s_.size()) fail();
    const char c = s_[at_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return string_value();
    // literal() moves on only when the word matches, so the tries can follow one another. What
    // matches none of them is left to number(), which fails if no number starts there.
    if (literal("true")) return boolean(true);
    if (literal("false")) return boolean(false);
    if (literal("null")) return Json{};
    return number();
  }

  void finish() {
    skip_space();
    if (at_ != s_.size()) fail();
  }

 private:
  [[noreturn]] void fail() const { throw std::runtime_error("bad JSON at " + std::to_string(at_)); }
  void skip_space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t'))
      ++at_;
  }
  void expect(char c) {
    skip_space();
    if (at_ >= s_.size() || s_[at_] != c) fail();
    ++at_;
  }
  bool literal(std::string_view word) {
    // substr() stops at the end of the text, so a word cut off there compares unequal.
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  static Json boolean(bool b) {
    Json j;
    j.kind = Json::Kind::kBool;
    j.boolean = b;
    return j;
  }
  Json number() {
    // strtod() needs a terminated string, which a view does not promise; a short piece is copied
    // instead of all the remaining text.
    const std::string rest(s_.substr(at_, 64));
    char* end = nullptr;
    Json j;
    j.kind = Json::Kind::kNumber;
    j.number = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) fail();
    at_ += static_cast<std::size_t>(end - rest.c_str());
    return j;
  }
  unsigned hex4() {
    if (at_ + 4 > s_.size()) fail();
    const unsigned v = static_cast<unsigned>(std::stoul(std::string(s_.substr(at_, 4)), nullptr, 16));
    at_ += 4;
    return v;
  }
  std::string string() {
    expect('"');
    std::string out;
    // Stops at the closing quote or at the end of the text; in the second case the expect() after
    // the loop fails.
    while (at_ < s_.size() && s_[at_] != '"') {
      char c = s_[at_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) fail();
      c = s_[at_++];
      switch (c) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          char32_t cp = hex4();
          // Characters above FFFFh come as two escapes that are joined here: D83Dh and DE00h give
          // 10000h + (3Dh << 10) + 200h = 1F600h.
          if (cp >= 0xD800 && cp < 0xDC00 && literal("\\u"))
            cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
          platform::append_utf8(out, cp);
          break;
        }
        // Other escaped characters stand for themselves, which covers the quote, the backslash and
        // the slash.
        default:
          out += c;
      }
    }
    expect('"');
    return out;
  }
  Json string_value() {
    Json j;
    j.kind = Json::Kind::kString;
    j.string = string();
    return j;
  }
  Json array() {
    Json j;
    j.kind = Json::Kind::kArray;
    expect('[');
    skip_space();
    // The empty array is handled before the loop, which needs a value each time round. For the
    // same reason "[1,]" fails: value() finds nothing to read at the bracket.
    if (at_ < s_.size() && s_[at_] == ']') return ++at_, j;
    for (;;) {
      j.array.push_back(value());
      skip_space();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        continue;
      }
      expect(']');
      return j;
    }
  }
  Json object() {
    Json j;
    j.kind = Json::Kind::kObject;
    expect('{');
    skip_space();
    if (at_ < s_.size() && s_[at_] == '}') return ++at_, j;
    for (;;) {
      std::string key = string();
      expect(':');
      // When a key is repeated, the later value replaces the earlier one.
      j.object[key] = value();
      skip_space();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        skip_space();
        continue;
      }
      expect('}');
      return j;
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

}  // namespace

Json parse_json(std::string_view text) {
  Parser p(text);
  Json j = p.value();
  p.finish();
  return j;
}

}  // namespace tarsel::testing
