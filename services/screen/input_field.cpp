/*
 * Builds input fields and the text they show. A field's assign function carries the edited value
 * back to memory; a display field has none.
 */
#include "services/screen/input_field.h"

#include "services/screen/console.h"

namespace tarsel::screen {

std::string field_text(const tables::Value& value) {
  // An empty text still shows as a field one column wide.
  if (value.is_text() && value.as_text().empty()) return " ";
  return say_text(value);
}

InputField display_field(tables::Value value) {
  InputField f;
  f.value = std::move(value);
  return f;
}

InputField memory_field(tables::Memory& memory, std::string_view name, std::string picture,
                        std::string check) {
  InputField f;
  f.name = std::string(name);
  const tables::Value* current = memory.find(name);
  // A name not found in memory is edited as a logical value, starting at false.
  f.value = current ? *current : tables::Value::logical(false);
  f.picture = std::move(picture);
  f.check = std::move(check);
  // The function owns its copy of the name but only refers to the memory, which must outlive the
  // field.
  f.assign = [&memory, key = f.name](const tables::Value& v) { memory.set(key, v); };
  return f;
}

bool picture_upper(std::string_view picture) { return picture.find('!') != std::string_view::npos; }

}  // namespace tarsel::screen
