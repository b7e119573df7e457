/*
 * Builds the wording of failure messages by plain concatenation, keeping no state and checking
 * none of the arguments. Two private helpers fix the layouts: one puts the operation and statement
 * before a description, the other puts a file and code after a phrase. The line functions nest
 * these pieces, so rewording a description also changes the lines built from it.
 */
#include "services/tables/failure_text.h"

namespace tarsel::tables {
namespace {

// The first word is a parameter because the disk-full line needs "proc" where failure_line passes
// "Proc".
std::string line_with(std::string_view proc_word, std::string_view operation, int statement,
                      std::string_view description) {
  std::string out(proc_word);
  out += ' ';
  out += operation;
  out += " line ";
  out += std::to_string(statement);
  out += ", ";
  out += description;
  return out;
}

// `what` must end in its own space, since the file name is appended directly: "open error ",
// "A.DBF" and 2 give "open error A.DBF (2)".
std::string error_text(std::string_view what, std::string_view file, int code) {
  std::string out(what);
  out += file;
  out += " (";
  out += std::to_string(code);
  out += ')';
  return out;
}

}  // namespace

std::string open_error_text(std::string_view file, int code) { return error_text("open error ", file, code); }

std::string write_error_text(std::string_view file, int code) { return error_text("write error ", file, code); }

std::string failure_line(std::string_view operation, int statement, std::string_view description) {
  return line_with("Proc", operation, statement, description);
}

std::string undefined_identifier_text(std::string_view name) {
  std::string out = "undefined identifier ";
  out += name;
  return out;
}

std::string numeric_overflow_text(std::string_view table, std::uint32_t record, std::string_view field) {
  std::string out(kFieldNumericOverflow);
  out += ": ";
  out += table;
  out += " record ";
  out += std::to_string(record);
  out += ", ";
  out += field;
  return out;
}

std::string incomplete_file_text(std::string_view file, bool old_kept) {
  std::string out(file);
  out += old_kept ? " is incomplete: the old file was kept." : " is incomplete: no file was written.";
  return out;
}

std::string open_error_line(std::string_view operation, int statement, std::string_view file, int code) {
  return failure_line(operation, statement, open_error_text(file, code));
}

std::string printer_not_ready_line(std::string_view operation, int statement) {
  return failure_line(operation, statement, "printer not ready");
}

std::string disk_full_line(std::string_view operation, int statement) {
  // Goes past failure_line, which would put the capitalised word in front.
  return line_with("proc", operation, statement, "disk full");
}

std::string undefined_identifier_line(std::string_view operation, int statement, std::string_view name) {
  return failure_line(operation, statement, undefined_identifier_text(name));
}

}  // namespace tarsel::tables
