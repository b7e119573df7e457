#include "services/screen/input_field.h"

namespace tarsel::screen {

std::string field_text(const tables::Value& value) {
  switch (value.type()) {
    case tables::Value::Type::kText:
      return value.as_text().empty() ? std::string(" ") : value.as_text();
    case tables::Value::Type::kNumber: {
      const tables::Number& n = value.as_number();
      return tables::format_number(n.value, n.width, n.decimals);
    }
    case tables::Value::Type::kDate:
      return value.as_date().to_mmddyy();
    case tables::Value::Type::kLogical:
      return value.as_logical() ? "T" : "F";
    case tables::Value::Type::kArray:
      break;
  }
  return std::string();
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
  f.value = current ? *current : tables::Value::logical(false);
  f.picture = std::move(picture);
  f.check = std::move(check);
  f.assign = [&memory, key = f.name](const tables::Value& v) { memory.set(key, v); };
  return f;
}

bool picture_upper(std::string_view picture) { return picture.find('!') != std::string_view::npos; }

}  // namespace tarsel::screen
