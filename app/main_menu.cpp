/*
 * Draws the menu screen, reads a one-character selection into a memory variable and runs the
 * operation it stands for, again and again until an exception ends the loop. The variable named by
 * kChoice links the two halves: read_choice presets and fills it, and dispatch_choice reads it
 * back together with the last key pressed, so the drawing and reading must come before the
 * dispatch. An operation that returns leads straight back to a freshly drawn menu.
 */
#include "app/main_menu.h"

#include <array>
#include <string>

#include "app/catalogue/index_files.h"
#include "app/catalogue/main_values.h"
#include "app/catalogue/maker.h"
#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "app/drives/drive_functions.h"
#include "app/lookups.h"
#include "app/title/center.h"
#include "app/title/titlebox.h"
#include "indexing/cindex.h"
#include "platform/program_exit.h"
#include "reports/creport.h"
#include "screens/colour_setting.h"
#include "screens/custhelp.h"
#include "services/screen/key_codes.h"
#include "services/screen/read_fields.h"

namespace tarsel::app {
namespace {

using tables::Value;
namespace setting = catalogue::setting;
namespace main_value = catalogue::main_value;

struct MenuLine {
  int row;
  std::string_view text;
};
// The first character of a text is the key that selects it, but the table is for display only: a
// new entry also needs its character in kChoiceCheck and a case in dispatch_choice. Row 15 stays
// blank to set H and R apart.
constexpr std::array<MenuLine, 12> kMenuLines = {{
    {5, "1  Program name lookup"},
    {6, "2  Vendor lookup"},
    {7, "3  File type lookup"},
    {8, "4  Library file name lookup"},
    {9, "5  Products produced after a date"},
    {10, "6  Recent changes"},
    {11, "7  Browse entire directory by type of product"},
    {12, "8  Free text search"},
    {13, "9  Create index files by vendor, name, library name, and type"},
    {14, "0  Reports, documentation, and data conversion"},
    {16, "H  About this program, Norvane, and distributors"},
    {17, "R  Return (exit this program)"},
}};
constexpr int kMenuColumn = 11;
constexpr std::string_view kChoiceCheck = "choice$'1234567890HRD' .or.choice=chr(200)";

// A variable that is missing or does not hold text gives an empty string, so callers need no test
// of their own.
std::string memory_text(Context& ctx, std::string_view name) {
  const Value* v = ctx.db.memory().find(name);
  return v && v->is_text() ? v->as_text() : std::string();
}

std::string maker_line() {
  return "Orders: telephone " + std::string(catalogue::kMakerTelephone) + "   fax " +
         std::string(catalogue::kMakerFax);
}

void draw_main_menu(Context& ctx) {
  screen::Console& console = ctx.console;
  console.clear();
  console.box(0, 0, 24, 79, screen::kDoubleFrame);
  title::TITLEBOX(ctx, 2);
  screens::use_colour(ctx, setting::kHi);
  title::CENTER(ctx, 1, memory_text(ctx, setting::kTitle) + memory_text(ctx, setting::kCopyrightNotice));
  // Back to the normal colour before the remaining lines, so that only the title line is drawn in
  // the HI colour.
  screens::use_colour(ctx, setting::kNorm);
  console.say(2, 16, maker_line());
  for (const MenuLine& line : kMenuLines) console.say(line.row, kMenuColumn, line.text);
}

void read_choice(Context& ctx) {
  // The preset replaces the previous selection each time round, and makes Enter alone leave the
  // program.
  ctx.db.memory().set(main_value::kChoice, Value::text("R"));
  ctx.console.say(19, 5, "Enter selection:");
  // The "!" picture turns letters into capitals, so a typed "r" arrives as "R" and the dispatch
  // tests capitals only.
  ctx.console.declare_field_here(
      screen::memory_field(ctx.db.memory(), main_value::kChoice, "!", std::string(kChoiceCheck)));
  ctx.console.keyboard().discard_typeahead();
  ctx.db.set_caller("DBUTILTY", 20);
  screen::read_fields(ctx.console, ctx.db);
  ctx.console.discard_fields();
}

}  // namespace

void show_main_menu(Context& ctx) {
  ctx.db.select(catalogue::kCatalogueArea);
  draw_main_menu(ctx);
  read_choice(ctx);
}

void dispatch_choice(Context& ctx) {
  // Tested before CHOICE, because Esc must leave whatever character the field holds at that
  // moment.
  if (ctx.console.keyboard().last_key() == screen::key::kEsc) leave_program(ctx);
  const std::string choice = memory_text(ctx, main_value::kChoice);
  const char c = choice.empty() ? ' ' : choice[0];
  switch (c) {
    case '6':
      date_lookup(ctx, catalogue::kAddDateIndex);
      break;
    case '5':
      date_lookup(ctx, catalogue::kRelDateIndex);
      break;
    case '7':
      browse_by_type(ctx);
      break;
    case '0':
      reports::CREPORT(ctx);
      break;
    case 'H':
      screens::CUSTHELP(ctx);
      break;
    case '8':
      free_text_search(ctx);
      break;
    case '9':
      indexing::CINDEX(ctx);
      break;
    case 'R':
      // No break is needed: leave_program does not return, so control cannot run on into case '1'.
      leave_program(ctx);
    case '1':
      text_lookup(ctx, kNameLookup);
      break;
    case '4':
      text_lookup(ctx, kLibNameLookup);
      break;
    case '3':
      type_lookup(ctx);
      break;
    case '2':
      text_lookup(ctx, kVendorLookup);
      break;
    default:
      break;  // "D" and the character 200: the menu is drawn again
  }
}

void main_menu_loop(Context& ctx) {
  for (;;) {
    show_main_menu(ctx);
    dispatch_choice(ctx);
  }
}

void leave_program(Context& ctx) {
  ctx.console.set_color("w/n");
  // The drive comes before the directory, so that the directory change applies to the starting
  // drive. Started from C:\WORK with the program in D:\CAT, this gives C:\WORK again while D:
  // stays in \CAT.
  setdrv(ctx.drives, memory_text(ctx, main_value::kStartDrive));
  cd(ctx.drives, memory_text(ctx, main_value::kStartDir));
  ctx.console.clear();
  ctx.console.refresh();
  // Thrown rather than ended on the spot, so the stack unwinds through the endless loop to the
  // code that catches ProgramExit.
  throw ProgramExit(0, "exit from the main menu");
}

}  // namespace tarsel::app
