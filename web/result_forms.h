#pragma once
// The JSON API's answers and the CSV form of a result list. JSON strings
// and CSV values are written by the converter's own writers.
#include <string>
#include <string_view>
#include <vector>

#include "web/catalogue_queries.h"

namespace tarsel::web {

std::string results_json(const ProductQuery& query, const ResultPage& results);
// Name, vendor, type, released (ISO), library file, file size; a header
// row; lines end in CR LF. A value that a spreadsheet would take for a
// formula (=, +, -, @ ... and no number) gets a leading ', as the
// converter's --spreadsheet-safe writes it.
std::string results_csv(const ResultPage& results);
std::string product_json(const ProductDetail& product);
std::string types_json(const std::vector<FileType>& types);
std::string lines_json(std::string_view title, const std::vector<std::string>& lines);
std::string error_json(std::string_view reason);

// Building blocks for the other answers: "name":"value" and "name":[...].
void append_json_member(std::string& out, std::string_view name, std::string_view utf8);
void append_json_lines(std::string& out, std::string_view name, const std::vector<std::string>& lines);

}  // namespace tarsel::web
