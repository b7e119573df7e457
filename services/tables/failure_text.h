#pragma once
// The texts of the services' failure lines, as pure functions, so that the
// screen shows them and tests compare them letter for letter. A failure line
// stands at row 0, column 0; the questions stand at the columns below.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsel::tables {

inline constexpr std::string_view kRetryQuestion = "Retry? (Y/N)";
inline constexpr int kRetryColumn = 65;
inline constexpr std::string_view kContinueQuestion = "  Continue? ";
inline constexpr int kContinueColumn = 61;

// Descriptions of the failures that end the program.
inline constexpr std::string_view kDatabaseRequired = "database required";
inline constexpr std::string_view kLockRequired = "lock required";
inline constexpr std::string_view kExclusiveRequired = "exclusive required";
inline constexpr std::string_view kFieldNumericOverflow = "field numeric overflow";
inline constexpr std::string_view kIndexFileCorrupted = "index file corrupted";
inline constexpr std::string_view kZeroLengthIndexKey = "zero length index key";

// "Proc NAME line N, DESCRIPTION"
std::string failure_line(std::string_view operation, int statement, std::string_view description);
// "open error FILE (code)"
std::string open_error_text(std::string_view file, int code);
// "write error FILE (code)": a write that failed for another reason than a
// full disk.
std::string write_error_text(std::string_view file, int code);
// "undefined identifier NAME"
std::string undefined_identifier_text(std::string_view name);
// "field numeric overflow: TABLE record N, FIELD", for a number of another
// table's record N too large for FIELD here
std::string numeric_overflow_text(std::string_view table, std::uint32_t record, std::string_view field);

// "FILE is incomplete: the old file was kept." or "FILE is incomplete: no
// file was written.", for a file dropped at its close after a failed write
std::string incomplete_file_text(std::string_view file, bool old_kept);
inline constexpr std::string_view kPressAKey = " Press a key.";

// "Proc NAME line N, open error FILE (code)"
std::string open_error_line(std::string_view operation, int statement, std::string_view file, int code);
// "Proc NAME line N, printer not ready"
std::string printer_not_ready_line(std::string_view operation, int statement);
// "proc NAME line N, disk full" (this one begins in lower case)
std::string disk_full_line(std::string_view operation, int statement);
// "Proc NAME line N, undefined identifier X"
std::string undefined_identifier_line(std::string_view operation, int statement, std::string_view name);

}  // namespace tarsel::tables
