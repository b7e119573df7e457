#pragma once
// Control bytes in the fields that the listings and the two conversions
// write. A table from outside may hold ESC, a form feed or 1Ah in a text:
// `cat` of the file would run an escape sequence, a reader that stops at
// 1Ah would end the file early, and a CR LF inside a field of DATABASE.DEL
// would forge a record. Such bytes are written as blanks, so that a field
// keeps its width and a sound catalogue's files stay byte for byte the same.
//
// Control bytes are those below 20h and DEL (7Fh); the 8-bit bytes are
// characters of code page 437. A description keeps its own line breaks in
// the listings (CR, LF and tab), which the wrapping handles as text.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsel::reports {

enum class Controls {
  kAll,                // every control byte (the conversions' fields, names and type codes)
  kBeyondLineBreaks,   // every one but CR, LF and tab (the listings' descriptions)
};

// True when `text` holds a control byte of that kind; looked for sixteen
// bytes at a time.
bool holds_control(std::string_view text, Controls which);
// Writes each control byte of that kind in `bytes` as a blank.
void blank_controls(char* bytes, std::size_t size, Controls which);

// A field's bytes as written: the bytes themselves, or a copy with its
// control bytes as blanks when it holds any.
class BlankedText {
 public:
  BlankedText(std::string_view text, Controls which);
  std::string_view text() const { return changed_ ? std::string_view(copy_) : text_; }
  bool changed() const { return changed_; }

 private:
  std::string_view text_;
  std::string copy_;
  bool changed_ = false;
};

// "3 fields held control bytes, written as blanks." (one field: "1 field
// held"), said when a report or conversion ends.
std::string blanked_fields_text(std::uint64_t fields);

}  // namespace tarsel::reports
