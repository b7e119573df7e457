#pragma once
// The text of a number field (N or F) as stored, without its padding, and
// whether it is a number in the form tables write numbers in (the one
// decoder of dbf_number.h): padding alone is a blank number; asterisks of a
// number too wide for its field, exponents and the like are not in dBASE
// form.
#include <string_view>

namespace tarsel::tables {

enum class NumberText { kBlank, kNumber, kNotDbaseForm };

// Classifies `stored` and sets `text` to it without the padding.
NumberText number_text(std::string_view stored, std::string_view& text);

}  // namespace tarsel::tables
