#include "screens/pickit.h"

#include <string_view>

#include "app/catalogue/index_files.h"
#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "screens/pickit_display.h"
#include "screens/setting_text.h"
#include "services/screen/console.h"
#include "services/screen/key_codes.h"

namespace tarsel::screens {
namespace {

namespace key = screen::key;

std::string frame_with_fill(std::string_view frame) { return std::string(frame) + " "; }

// Headings, the list and definition frames and the help box.
void draw_screen(Context& ctx, const PickList& list) {
  screen::Console& con = ctx.console;
  const std::string hi = setting_text(ctx, catalogue::setting::kHi);
  con.set_color(hi);
  con.clear();
  con.set_color(list.REVERSE);
  con.say(0, 1, "     File Types     ");
  const std::string side(19, ' ');
  con.say(0, 26, side + "Type Description" + side);
  con.set_color(list.NORM);
  con.box(1, 1, 24, 20, frame_with_fill(screen::kDoubleFrame));
  con.box(1, 26, 8, 79, frame_with_fill(screen::kSingleFrame));
  con.set_color(hi);
  con.box(10, 26, 14, 69, frame_with_fill(screen::kSingleFrame));
  con.say(11, 28, "Use arrow keys to highlight the type you");
  con.say(12, 28, "want. Press <Enter> to select, <Esc> to");
  con.say(13, 28, "exit without selecting a type.");
}

void refill(Context& ctx, PickList& list, bool set_to_top) {
  PC_DISP(ctx, list, set_to_top);
  PC_HIDSP(ctx, list);
}

// A letter or digit: the first code not less than it heads the list; with
// none, the bell sounds and nothing moves.
void jump_to(Context& ctx, PickList& list, char skey) {
  list.SAVEREC = ctx.db.recno();
  ctx.db.seek(tables::Value::text(std::string(1, skey)));
  if (!ctx.db.eof()) {
    refill(ctx, list, true);
    return;
  }
  // The bell goes to the terminal itself, not through line output: console
  // output may still be off after an archive view, and a report left open as
  // alternate file must not receive the bell character.
  ctx.console.bell();
  ctx.db.go_to(list.SAVEREC);
}

void move_up(Context& ctx, PickList& list) {
  if (ctx.db.recno() == list.FIRSTREC) return;
  if (list.CURROW > PickList::SCRLTOP) {
    PC_LODSP(ctx, list);
    --list.CURROW;
    ctx.db.skip(-1);
    PC_HIDSP(ctx, list);
    return;
  }
  ctx.db.skip(-1);
  refill(ctx, list, true);
}

void move_down(Context& ctx, PickList& list) {
  if (ctx.db.recno() == list.LASTREC) return;
  if (list.CURROW < PickList::SCRLBOT) {
    PC_LODSP(ctx, list);
    ++list.CURROW;
    ctx.db.skip(1);
    PC_HIDSP(ctx, list);
    return;
  }
  // Back onto the record on the second row, then refill down to the next one.
  ctx.db.skip(2 - PickList::SCRLHEIGHT);
  refill(ctx, list, false);
}

void page_down(Context& ctx, PickList& list) {
  ctx.db.skip(PickList::SCRLTOP - list.CURROW + 2 * PickList::SCRLHEIGHT - 1);
  if (ctx.db.eof()) {
    ctx.db.skip(-PickList::SCRLHEIGHT);
    refill(ctx, list, false);
    return;
  }
  ctx.db.skip(1 - PickList::SCRLHEIGHT);
  refill(ctx, list, true);
}

void page_up(Context& ctx, PickList& list) {
  ctx.db.skip(PickList::SCRLTOP - list.CURROW - PickList::SCRLHEIGHT);
  if (ctx.db.bof()) ctx.db.go_top();
  refill(ctx, list, true);
}

void go_end(Context& ctx, PickList& list) {
  ctx.db.go_bottom();
  ctx.db.skip(1 - PickList::SCRLHEIGHT);
  if (ctx.db.bof()) ctx.db.go_top();
  refill(ctx, list, false);
}

bool is_jump_key(int code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

void handle_key(Context& ctx, PickList& list, int code) {
  if (is_jump_key(code)) {
    jump_to(ctx, list, static_cast<char>(code >= 'a' ? code - 'a' + 'A' : code));
    return;
  }
  switch (code) {
    case key::kUp:
      move_up(ctx, list);
      break;
    case key::kDown:
      move_down(ctx, list);
      break;
    case key::kPgDn:
      page_down(ctx, list);
      break;
    case key::kPgUp:
      page_up(ctx, list);
      break;
    case key::kHome:
      ctx.db.go_top();
      refill(ctx, list, true);
      break;
    case key::kEnd:
      go_end(ctx, list);
      break;
    default:
      break;
  }
}

void select_types(Context& ctx) {
  if (!ctx.db.select(catalogue::kTypesAlias)) ctx.db.select(catalogue::kTypesArea);
  ctx.db.set_caller("PICKIT", 3);
  ctx.db.set_index(catalogue::types_index(setting_text(ctx, catalogue::setting::kDatabase)).file);
}

}  // namespace

void PICKIT(Context& ctx, std::string& pickedtype, int& startrec) {
  // Down then Up are read first: they settle the highlight (and, on the last
  // record, show the one before it above it). Keys typed earlier are dropped.
  ctx.console.keyboard().put(std::string{static_cast<char>(key::kDown), static_cast<char>(key::kUp)});
  ctx.db.set_softseek(true);
  select_types(ctx);

  PickList list;
  list.NORM = setting_text(ctx, catalogue::setting::kNorm);
  list.REVERSE = setting_text(ctx, catalogue::setting::kReverse);
  list.C_DETAIL = list.NORM;
  ctx.db.go_top();
  list.FIRSTREC = ctx.db.recno();
  ctx.db.go_bottom();
  list.LASTREC = ctx.db.recno();

  draw_screen(ctx, list);
  const tables::Value PCK = ctx.console.save_screen();

  ctx.db.go_to(static_cast<std::uint32_t>(startrec > 0 ? startrec : 0));
  refill(ctx, list, true);
  for (int XKEY = 0; XKEY != key::kEsc && XKEY != key::kEnter;) {
    XKEY = ctx.console.keyboard().wait_key();
    handle_key(ctx, list, XKEY);
  }

  ctx.console.restore_screen(PCK);
  ctx.console.set_color(list.NORM);
  const tables::Value type = ctx.db.field(catalogue::field::kType);
  pickedtype = type.is_text() ? type.as_text() : std::string();
  startrec = static_cast<int>(ctx.db.recno());
  ctx.db.set_softseek(false);
}

}  // namespace tarsel::screens
