/*
 * Makes two directory passes, one to count the files and one to fill the name, size and date
 * arrays sized from that count. It then formats one list line per index, stopping at the first
 * entry whose three values are not of the expected types.
 */
#include "archive/archive_listing.h"

#include <algorithm>

#include "archive/saved_defaults.h"

namespace tarsel::archive {

std::string list_line(std::string_view name, double size, tables::Date date) {
  // 12 + 1 + 8 + 1 + 8 columns make up the 30 of a list line.
  return fit(name, 12) + " " + tables::format_number(size, 8, 0) + " " + date.to_mmddyy();
}

ArchiveListing list_work_directory(Context& ctx) {
  ArchiveListing out;
  out.count = ctx.files.directory("*.*", nullptr, nullptr, nullptr);
  const std::size_t length = tables::PlainFiles::array_length(out.count);
  out.names = tables::Value::array(length);
  out.sizes = tables::Value::array(length);
  out.dates = tables::Value::array(length);
  out.lines = tables::Value::array(length);
  ctx.files.directory("*.*", &out.names.as_array(), &out.sizes.as_array(), &out.dates.as_array());
  // The arrays may be longer than the count (one element for no files) or shorter, so the smaller
  // number bounds the loop.
  const std::size_t filled = std::min<std::size_t>(length, static_cast<std::size_t>(out.count));
  for (std::size_t i = 0; i < filled; ++i) {
    const tables::Value& name = out.names.as_array()[i];
    const tables::Value& size = out.sizes.as_array()[i];
    const tables::Value& date = out.dates.as_array()[i];
    if (!name.is_text() || !size.is_number() || !date.is_date()) break;  // the directory changed meanwhile
    out.lines.as_array()[i] =
        tables::Value::text(list_line(name.as_text(), size.as_double(), date.as_date()));
  }
  return out;
}

}  // namespace tarsel::archive
