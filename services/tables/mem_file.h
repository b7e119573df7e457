#pragma once
// Variable files (".MEM"): memory values saved by name and restored by name.
//
// Layout: for each value a 32-byte header (bytes 0-10 the name in upper
// case ended by a NUL; byte 11 the type letter C, N, D or L with bit 7 set;
// bytes 16 and 17 the text length + 1 as low and high byte, or a number's
// width and decimals, or 1 and 0 for dates and logicals; the other bytes
// zero), then the value (text and a NUL; a little-endian double; a date's
// Julian day number as a double; one byte 1 or 0 for a logical), and after
// the last entry the byte 1Ah. Arrays, and texts too long for the length
// bytes, are not saved.
#include <string>
#include <string_view>

#include "platform/drives.h"
#include "platform/status.h"
#include "services/tables/memory.h"

namespace tarsel::tables {

// The bytes of a variable file holding every value whose name matches
// `pattern` ("DEF*": names beginning with DEF; '?' one character), in
// ascending byte order of the names.
std::string encode_variables(const Memory& memory, std::string_view pattern);
// Assigns every value of a variable file to the memory value of its name (a
// public one stays public). Reading ends without error where fewer than 32
// bytes remain, at a value that would run past the end, or at an unknown
// type. Returns the number of values assigned.
int decode_variables(std::string_view bytes, Memory& memory);

// The file name with ".MEM" added when it has no extension.
std::string variable_file_name(std::string_view name);

// Writes the file through a temporary file in the same directory that is
// renamed over the old one, so the old file stays whole until the new one is.
// Failures: IoError with the DOS error code, DiskFull.
Status save_variables(const platform::Drives& drives, const Memory& memory, std::string_view file,
                      std::string_view pattern);
// The longest variable file of `entries` values: each a 32-byte header and
// at most 65,535 bytes of value (a text's NUL included), and the end byte.
std::uint64_t variable_file_cap(std::size_t entries);
// NotFound (code 2) when there is no such file, IoError when it cannot be
// read. The file is read as a stream up to variable_file_cap(most_entries)
// bytes: a longer one is damaged (Corruption, nothing assigned), so it
// costs no more memory or time whatever it holds.
Status restore_variables(const platform::Drives& drives, Memory& memory, std::string_view file,
                         std::size_t most_entries);

}  // namespace tarsel::tables
