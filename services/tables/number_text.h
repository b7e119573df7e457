#pragma once
// The text of a number field (N or F) as stored, without its padding. A
// number in dBASE form is an optional minus sign, digits with at most one
// decimal point among them, and an optional exponent (E, an optional sign,
// digits), with blanks (or zero bytes) around it and none inside; padding
// alone is a blank number. Anything else, such as the
// asterisks of a number too wide for its field, is not in dBASE form.
#include <string_view>

namespace tarsel::tables {

enum class NumberText { kBlank, kNumber, kNotDbaseForm };

// Classifies `stored` and sets `text` to it without the padding.
NumberText number_text(std::string_view stored, std::string_view& text);

}  // namespace tarsel::tables
