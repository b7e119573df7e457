#pragma once
// The HTML pages. Each is a whole document in UTF-8 that works without
// JavaScript: semantic elements, labelled form fields, links for every
// step, and the stylesheet at /style.css (the program's screen colours, a
// monospace face for the record). Every text of the catalogue goes
// through append_html.
#include <string>
#include <string_view>
#include <vector>

#include "web/catalogue_queries.h"

namespace tarsel::web {

// A titled document around `body` (HTML already escaped).
std::string page(std::string_view title, std::string_view body);

std::string home_page(const std::vector<FileType>& types);
// `sortable`: the browse view, whose column headings sort by their index.
std::string results_page(const ProductQuery& query, const ResultPage& results, bool sortable);
std::string product_page(const ProductDetail& product);
// A text in lines (the README, the about screen, a file of an archive).
std::string text_page(std::string_view title, const std::vector<std::string>& lines,
                      std::string_view before = {}, std::string_view after = {});
std::string error_page(int status, std::string_view reason);

std::string_view stylesheet();

// A date as <time>: shown as the record screen shows it, ISO inside.
void append_time(std::string& out, const tables::Date& date, std::string_view shown);
std::string iso_date(const tables::Date& date);

}  // namespace tarsel::web
