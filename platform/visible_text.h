#pragma once
// Bytes that Tarsel did not write (names and texts of a table, host paths,
// a library's messages that repeat them) made safe to show to a person: each
// control byte appears as \xNN (lower-case hex) and never works as a
// control. The lines Tarsel and tarsel-convert write to standard error, the
// converter's damage report and its CSV and JSON Lines on a terminal all go
// through here; files and pipes get their bytes unchanged.
//
// Control bytes are C0 (00h to 1Fh), DEL (7Fh) and the C1 controls, which a
// terminal takes as escape sequences too: on a UTF-8 terminal the code
// points U+0080 to U+009F and every byte that is not part of a well-formed
// UTF-8 sequence (a lone 9Bh is CSI to a terminal that reads 8-bit
// controls); on any other terminal every byte from 80h to 9Fh. A backslash
// is left as it is: the form is for reading, not for decoding.
#include <string>
#include <string_view>

#include "platform/drives.h"

namespace tarsel::platform {

struct VisibleForm {
  bool utf8 = true;              // the terminal's character set is UTF-8
  bool keep_line_ends = false;   // LF, tab and a CR before LF stay as they are
};

// The form for the terminal that the locale names (LC_ALL, LC_CTYPE, LANG).
VisibleForm visible_form_for(const EnvLookup& env, bool keep_line_ends = false);

void append_visible(std::string_view text, VisibleForm form, std::string& out);
std::string visible(std::string_view text, VisibleForm form);

// Writes "PROGRAM: TEXT" and a line end to standard error, TEXT in its
// visible form for the terminal of `env`.
void print_error_line(std::string_view program, std::string_view text, const EnvLookup& env);

}  // namespace tarsel::platform
