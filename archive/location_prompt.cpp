/*
 * Screen steps of the archive operations: a question whose answer goes into a memory value, a
 * message held until a key is pressed, and a colour looked up by its setting's name.
 */
#include "archive/location_prompt.h"

#include "archive/saved_defaults.h"
#include "services/screen/read_fields.h"

namespace tarsel::archive {

bool ask_location(Context& ctx, std::string_view question, std::string_view name, bool discard_typeahead) {
  screen::Console& con = ctx.console;
  con.say(5, 1, question);
  // The field starts where the question ended, so nothing may be written between the two.
  con.declare_field_here(screen::memory_field(ctx.db.memory(), name));
  if (discard_typeahead) con.keyboard().discard_typeahead();
  return screen::read_fields(con, ctx.db);
}

void refuse(Context& ctx, int row, int col, std::string_view message) {
  ctx.console.say(row, col, message);
  // The wait comes before the clear, or the message would vanish unread.
  ctx.console.keyboard().wait_key();
  ctx.console.clear();
}

void use_colour(Context& ctx, std::string_view setting) { ctx.console.set_color(memory_text(ctx, setting)); }

}  // namespace tarsel::archive
