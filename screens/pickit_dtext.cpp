/*
 * Fills a window of the screen with wrapped text, asking MEMOLINE for one line per row, after
 * shown_text has decided whether the current record's library goes in front.
 */
#include "screens/pickit_dtext.h"

#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "screens/setting_text.h"
#include "services/screen/memoline.h"
#include "util/ascii.h"

namespace tarsel::screens {
namespace {

// The text that the window shows: in the combined edition the current
// record's library leads it.
std::string shown_text(const Context& ctx, std::string_view name) {
  if (!catalogue::is_omnibus(setting_text(ctx, catalogue::setting::kDatabase))) return std::string(name);
  const tables::Value library = ctx.db.field(catalogue::field::kLibrary);
  // A library that is not a text gives an empty lead, so the result then begins with the colon.
  const std::string lead = library.is_text() ? std::string(util::trim_right(library.as_text())) : std::string();
  return lead + ":  " + std::string(name);
}

}  // namespace

std::string DTEXT(Context& ctx, int top, int left, int bottom, int right, std::string_view name) {
  const int width = right - left;
  // Leaves before the cast below could turn a negative width into a huge count.
  if (width <= 0) return {};
  const tables::Value text = tables::Value::text(shown_text(ctx, name));
  const std::string blank(static_cast<std::size_t>(width), ' ');
  for (int n = 1; n <= bottom - top; ++n) {
    // The blanks overwrite whatever a longer text left on the row.
    std::string line = screen::MEMOLINE(text, width, n, 4, true);
    ctx.console.say(top + n - 1, left, line.empty() ? blank : line);
  }
  return {};
}

}  // namespace tarsel::screens
