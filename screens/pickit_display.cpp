#include "screens/pickit_display.h"

#include <algorithm>

#include "app/catalogue/tables.h"
#include "screens/pickit_dtext.h"
#include "services/screen/console.h"

namespace tarsel::screens {
namespace {

// The list frame, double lines around rows 2 to 23, columns 2 to 19.
constexpr int kFrameTop = 1, kFrameLeft = 1, kFrameBottom = 24, kFrameRight = 20;
// The definition window: five lines of 49 columns from row 2, column 28.
constexpr int kDetailTop = 2, kDetailLeft = 28, kDetailBottom = 7, kDetailRight = 77;

std::string text_of(const tables::Value& value) { return value.is_text() ? value.as_text() : std::string(); }

std::string current_type(const Context& ctx) { return text_of(ctx.db.field(catalogue::field::kType)); }

void write_row(Context& ctx, int row, const std::string& colour) {
  ctx.console.set_color(colour);
  ctx.console.say(row, PickList::SCRLLEFT, current_type(ctx));
}

}  // namespace

void PC_DISP(Context& ctx, PickList& list, bool set_to_top) {
  ctx.console.set_color(list.NORM);
  ctx.console.box(kFrameTop, kFrameLeft, kFrameBottom, kFrameRight, std::string(screen::kDoubleFrame) + " ");
  const std::uint32_t first = ctx.db.recno();
  int row = PickList::SCRLTOP;
  for (; !ctx.db.eof() && row <= PickList::SCRLBOT; ++row) {
    ctx.console.say(row, PickList::SCRLLEFT, current_type(ctx));
    ctx.db.skip(1);
  }
  if (set_to_top) {
    ctx.db.go_to(first);
    list.CURROW = PickList::SCRLTOP;
    return;
  }
  ctx.db.skip(-1);
  // With nothing written (an empty table) the bar stays on the top row
  // instead of landing on the frame above it.
  list.CURROW = std::max(PickList::SCRLTOP, row - 1);
}

void PC_HIDSP(Context& ctx, const PickList& list) {
  PC_DETAIL(ctx, list);
  write_row(ctx, list.CURROW, list.REVERSE);
}

void PC_LODSP(Context& ctx, const PickList& list) { write_row(ctx, list.CURROW, list.NORM); }

void PC_DETAIL(Context& ctx, const PickList& list) {
  ctx.console.set_color(list.C_DETAIL);
  DTEXT(ctx, kDetailTop, kDetailLeft, kDetailBottom, kDetailRight,
        text_of(ctx.db.field(catalogue::field::kDefinition)));
}

}  // namespace tarsel::screens
