/*
 * Scans names and paths for characters that may not go into a command, and puts quotes around a
 * path. An empty string passes both checks; quoted() checks nothing, so is_quotable_path must come
 * first.
 */
#include "archive/safe_names.h"

namespace tarsel::archive {
namespace {

bool is_control(char c) {
  // Where char is signed, bytes from 0x80 up would without the cast be negative and count as
  // control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (is_control(c)) return false;
    if (std::string_view("\\/:|<>\"*?").find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool is_quotable_path(std::string_view path) {
  for (char c : path)
    if (c == '"' || is_control(c)) return false;
  return true;
}

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

}  // namespace tarsel::archive
