/*
 * Clears the screen, draws a title line and two help lines, and hands the rows between them to
 * DBEDIT, which shows the table and serves the keys. Each part selects its own colour just before
 * it draws, so the order counts: NORM is chosen last and the table takes it, while the cleared
 * surroundings stay white on blue.
 */
#include "screens/browse.h"

#include <string>
#include <vector>

#include "app/catalogue/settings.h"
#include "app/title/center.h"
#include "screens/colour_setting.h"
#include "screens/setting_text.h"
#include "services/screen/dbedit.h"

namespace tarsel::screens {
namespace {

// The browse keeps white on blue even on a monochrome display.
constexpr std::string_view kBrowseColour = "w/b";

void draw_title(Context& ctx) {
  use_colour(ctx, catalogue::setting::kHi);
  const std::string title =
      setting_text(ctx, catalogue::setting::kTitle) + setting_text(ctx, catalogue::setting::kCopyrightNotice);
  ctx.console.say(0, title::centred_column(static_cast<int>(title.size())), title);
}

void draw_help(Context& ctx) {
  use_colour(ctx, catalogue::setting::kReverse);
  ctx.console.clear_to_end_of_screen(23, 0);
  ctx.console.say(23, 8, "Select with arrow keys PgUp,PgDn, etc., then press <Enter> Key.");
  ctx.console.say(24, 8, "0 file size means the product is not in your library or update.");
}

}  // namespace

void BROWSE(Context& ctx) {
  const std::vector<std::string> FIELDS = {"type", "name", "reldate", "filesize"};
  const std::vector<std::string> FNAMES = {"Product Type", "Product Name", "Date", "Size"};
  ctx.console.set_color(kBrowseColour);
  ctx.console.clear();
  draw_title(ctx);
  draw_help(ctx);
  use_colour(ctx, catalogue::setting::kNorm);
  ctx.db.set_caller("BROWSE", 9);
  screen::DBEDIT(ctx.console, ctx.db, 1, 0, 22, 79, FIELDS, FNAMES);
}

}  // namespace tarsel::screens
