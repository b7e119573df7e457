/*
 * Shows one catalogue record on the full screen and repeats three steps: draw it, wait for a key,
 * act on the key. The current record of ctx.db is what links the steps: a movement key changes it,
 * and the next pass redraws the screen from it. Commands that open another view therefore need not
 * restore this one. The loop ends when a key asks to leave or when the table is at its end. The
 * drawing helpers switch colours as they go, and draw_record finishes in NORM.
 */
#include "screens/custedit.h"

#include "app/catalogue/address_remark.h"
#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "app/title/center.h"
#include "archive/archive_actions.h"
#include "screens/colour_setting.h"
#include "screens/setting_text.h"
#include "services/screen/key_codes.h"
#include "services/screen/memoedit.h"
#include "services/screen/memoline.h"
#include "util/ascii.h"

namespace tarsel::screens {
namespace {

using tables::Value;
namespace field = catalogue::field;
namespace setting = catalogue::setting;
namespace key = screen::key;

constexpr int kLeft = 3;
// Text runs from column 3 to 76, inside the frame at columns 0 and 79.
constexpr int kTextWidth = 74;
constexpr int kDescriptionTop = 10, kDescriptionLines = 4;
// Rows 15 to 22. Row 14, between the description and this block, takes the heading, and row 23 the
// key line.
constexpr int kMoreInfoTop = 15, kMoreInfoLines = 8;
constexpr int kMessageRow = 23;

// A value that is not text reads as empty, so callers need no type check of their own.
std::string text_field(Context& ctx, std::string_view name) {
  const Value v = ctx.db.field(name);
  return v.is_text() ? v.as_text() : std::string();
}

bool on_disc(Context& ctx) { return !util::trim_right(text_field(ctx, field::kCatName)).empty(); }

// Items on a row follow one another, one blank column apart.
void label_after(Context& ctx, std::string_view text) {
  // The place comes from where the previous output ended, so the order of calls in the drawing
  // functions is the layout.
  ctx.console.say(ctx.console.row(), ctx.console.col() + 1, text);
}
void value_after(Context& ctx, Value value) {
  // The value becomes a console field and not plain output; fields stay declared until
  // discard_fields is called, which happens before each drawing and after each command key.
  ctx.console.declare_field_here(screen::display_field(std::move(value)));
}
// A field the catalogue lacks shows as blanks, as a blank text does.
void field_after(Context& ctx, std::string_view name) {
  // The slot is looked up first so that field() is not asked for a name the table does not have.
  value_after(ctx, ctx.db.field_slot(name) < 0 ? Value::text("") : ctx.db.field(name));
}

void draw_title(Context& ctx) {
  use_colour(ctx, setting::kHi);
  const std::string heading =
      " " + setting_text(ctx, setting::kTitle) + setting_text(ctx, setting::kCopyrightNotice) + " ";
  // Written over the top line of the frame, so the box must be drawn before it. The blanks at both
  // ends count towards the centring.
  ctx.console.say(0, title::centred_column(static_cast<int>(heading.size())), heading);
  use_colour(ctx, setting::kNorm);
}

void draw_name_row(Context& ctx) {
  screen::Console& console = ctx.console;
  // Blanks columns 3 to 78 first, so nothing of the previous record's row remains.
  console.say(2, kLeft, std::string(76, ' '));
  console.say(2, kLeft, "Name");
  field_after(ctx, field::kName);
  if (on_disc(ctx)) {
    label_after(ctx, "Filename");
    value_after(ctx, Value::text(shown_archive_name(text_field(ctx, field::kCatName))));
  } else {
    // This text is 21 characters long, as are "Filename", one blank and the 12-character archive
    // name, so "Released" starts at the same column either way.
    label_after(ctx, kNotOnDisc);
  }
  label_after(ctx, "Released");
  field_after(ctx, field::kRelDate);
}

void draw_vendor_rows(Context& ctx) {
  screen::Console& console = ctx.console;
  console.say(3, kLeft, "Vendor ");
  field_after(ctx, field::kVendor);
  label_after(ctx, "Entry last updated");
  field_after(ctx, field::kAddDate);
  if (catalogue::is_omnibus(setting_text(ctx, setting::kDatabase))) {
    label_after(ctx, "Library");
    field_after(ctx, field::kLibrary);
  }
  console.say(4, kLeft, "Address");
  field_after(ctx, field::kAddress1);
  label_after(ctx, catalogue::address_remark(text_field(ctx, field::kGoodAddress)));
  // Seven blanks, the width of "Address", put the second and third address lines under the first.
  console.say(5, kLeft, "       ");
  field_after(ctx, field::kAddress2);
  console.say(6, kLeft, "       ");
  field_after(ctx, field::kAddress3);
  field_after(ctx, field::kCountry);
  console.say(7, kLeft, "Phone");
  field_after(ctx, field::kPhones);
  console.say(8, kLeft, "Web");
  field_after(ctx, field::kWeb);
  console.say(9, kLeft, "Type");
  field_after(ctx, field::kType);
  label_after(ctx, "Price");
  field_after(ctx, field::kPrice);
  label_after(ctx, "File size");
  field_after(ctx, field::kFileSize);
}

// Lines 1..count of a text wrapped to 74 columns; lines past its end are
// written as 74 blanks when `pad` is set, else left as they are.
void draw_text_lines(Context& ctx, const Value& text, int top, int count, bool pad) {
  for (int n = 1; n <= count; ++n) {
    std::string line = screen::MEMOLINE(text, kTextWidth, n, 4, true);
    // In REVERSE the padding keeps the description a solid block of four lines and overwrites what
    // a longer description left there.
    if (line.empty() && pad) line.assign(kTextWidth, ' ');
    ctx.console.say(top + n - 1, kLeft, line);
  }
}

// A text of blanks alone counts as no information, so neither heading nor lines are drawn for it.
bool has_more_info(const Value& advert) {
  return advert.is_text() && advert.as_text().find_first_not_of(' ') != std::string::npos;
}

void draw_record(Context& ctx) {
  screen::Console& console = ctx.console;
  console.box(0, 0, 24, 79, screen::kDoubleFrame);
  console.discard_fields();
  draw_title(ctx);
  draw_name_row(ctx);
  draw_vendor_rows(ctx);
  use_colour(ctx, setting::kReverse);
  draw_text_lines(ctx, ctx.db.field(field::kDescription), kDescriptionTop, kDescriptionLines, true);
  use_colour(ctx, setting::kNorm);
  // Clears rows 14 to 22 in NORM. The further information is drawn only when there is some, and
  // without padding, so the previous record's lines would otherwise show through.
  console.clear_rect(kDescriptionTop + kDescriptionLines, kLeft, 22, 78);
  use_colour(ctx, setting::kReverse);
  const Value advert = ctx.db.field(field::kAdvert);
  if (has_more_info(advert)) {
    use_colour(ctx, setting::kHi);
    console.say(kMoreInfoTop - 1, 20, kMoreInfoHeading);
    use_colour(ctx, setting::kReverse);
    draw_text_lines(ctx, advert, kMoreInfoTop, kMoreInfoLines, false);
  }
  // Replaces the search message that a movement key left on this row.
  console.say(kMessageRow, 1, kKeyLine);
  use_colour(ctx, setting::kNorm);
}

int wait_for_command(Context& ctx) {
  // Keys typed while the record was being drawn are dropped, so a held key cannot run through
  // entries that were never shown.
  ctx.console.keyboard().discard_typeahead();
  const int code = ctx.console.keyboard().wait_key();
  ctx.console.discard_fields();
  return code;
}

void show_searching(Context& ctx, std::string_view message) {
  use_colour(ctx, setting::kReverse);
  // The messages are shorter than the key line, whose end would otherwise stay visible behind
  // them.
  ctx.console.say(kMessageRow, 1, std::string(78, ' '));
  ctx.console.say(kMessageRow, 1, message);
  use_colour(ctx, setting::kNorm);
  // Brings the message to the screen before the caller starts moving through the table, which can
  // take a while under a filter.
  ctx.console.refresh();
}

void next_entry(Context& ctx) {
  show_searching(ctx, kSearchingNext);
  ctx.db.skip(1);
  if (!ctx.db.eof()) return;
  ctx.console.say(kMessageRow, 1, std::string(78, ' '));
  ctx.console.say(kMessageRow, 1, kLastEntry);
  ctx.console.keyboard().wait_key();  // a key typed earlier may serve
  // Steps back from the end of the table onto the last entry; left at the end, the loop in
  // CUSTEDIT would stop and close the screen.
  ctx.db.skip(-1);
}

// Needs no counterpart to the last-entry message: the loop in CUSTEDIT tests only for the end of
// the table, so moving backwards does not close the screen.
void previous_entry(Context& ctx) {
  show_searching(ctx, kSearchingPrevious);
  ctx.db.skip(-1);
}

void more_info(Context& ctx) {
  ctx.console.discard_fields();
  use_colour(ctx, setting::kReverse);
  const Value advert = ctx.db.field(field::kAdvert);
  // The window covers rows 15 to 22 and columns 3 to 76, the same area in which draw_record shows
  // the first eight lines. The result is not used, so nothing is written back to the table.
  screen::MEMOEDIT(ctx.console, advert.is_text() ? advert.as_text() : std::string(), kMoreInfoTop, kLeft, 22,
                   76);
  use_colour(ctx, setting::kNorm);
}

void view_contents(Context& ctx) {
  // Without an archive name the key does nothing, and the record is simply drawn again.
  if (!on_disc(ctx)) return;
  std::string zipfile = archive_file_name(text_field(ctx, field::kCatName));
  archive::VIEW(ctx, zipfile);
}

// Acts on one key; false when the key leaves the screen.
bool act(Context& ctx, int code) {
  switch (code) {
    case 'N':
    case 'n':
    case key::kEnter:
    case key::kPgDn:
    case key::kDown:
      next_entry(ctx);
      return true;
    case 'P':
    case 'p':
    case key::kPgUp:
    case key::kUp:
      previous_entry(ctx);
      return true;
    case key::kHome:
      ctx.db.go_top();
      return true;
    case key::kEnd:
      ctx.db.go_bottom();
      return true;
    case 'M':
    case 'm':
      more_info(ctx);
      return true;
    case 'V':
    case 'v':
      view_contents(ctx);
      return true;
    case 'C':
    case 'c':
      archive::FCOPY(ctx);
      return true;
    case 'X':
    case 'x':
    case key::kEsc:
      return false;
    default:
      // An unknown key keeps the screen open and only causes a redraw.
      return true;
  }
}

}  // namespace

std::string shown_archive_name(std::string_view catname) {
  std::string shown = std::string(util::trim_right(catname)) + ".zip       ";
  // Cuts or pads to 12: "CHESS" gives "CHESS.zip" and three blanks, an eight-letter name fills the
  // width exactly, and a longer one loses its end. File access uses archive_file_name, which does
  // not cut.
  shown.resize(12, ' ');
  return shown;
}

std::string archive_file_name(std::string_view catname) {
  return std::string(util::trim_right(catname)) + std::string(catalogue::kArchiveExtension);
}

void CUSTEDIT(Context& ctx) {
  ctx.db.set_caller("CUSTEDIT", 1);
  ctx.console.clear();
  // Tested before every drawing, so a table without a matching entry returns with the screen just
  // cleared.
  while (!ctx.db.eof()) {
    draw_record(ctx);
    if (!act(ctx, wait_for_command(ctx))) return;
  }
}

}  // namespace tarsel::screens
