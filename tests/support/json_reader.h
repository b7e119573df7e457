#pragma once
// A small JSON reader for test data (objects, arrays, strings with \u
// escapes, numbers, true, false, null). Strings come back as UTF-8.
// Throws std::runtime_error on malformed input.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::testing {

struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::map<std::string, Json> object;

  bool is_null() const { return kind == Kind::kNull; }
  const Json& operator[](const std::string& key) const { return object.at(key); }
  const Json& operator[](std::size_t i) const { return array.at(i); }
};

Json parse_json(std::string_view text);

}  // namespace tarsel::testing
