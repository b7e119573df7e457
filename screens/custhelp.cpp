/*
 * Paints one full-screen page about the maker and waits for a key. The banner, the frame and the
 * title go on first, then the maker's lines centred on rows 2 to 5 and two left-aligned paragraphs
 * below them. The colour switches between the HI and NORM settings as the blocks change, and text
 * takes whichever is in force. Row 5 and both paragraphs are placed from the cursor row that the
 * previous write left, so the order of the calls decides where they land.
 */
#include "screens/custhelp.h"

#include <array>
#include <string>
#include <string_view>

#include "app/catalogue/maker.h"
#include "app/catalogue/settings.h"
#include "app/title/center.h"
#include "screens/colour_setting.h"
#include "screens/setting_text.h"

namespace tarsel::screens {
namespace {

constexpr std::string_view kBanner = "*** The Norvane Software Libraries ***";

// Centred below the banner, rows 2 to 5.
constexpr std::array<std::string_view, 4> kMakerLines = {
    "Norvane Software Libraries, 40 Larkspur Quay, Fennick Harbour ZZ 00000",
    "",  // the telephone line, made from the maker's numbers
    "E-mail: info@norvane.example     Web: www.norvane.example",
    "Distributors: UK 020 7946 0815  Canada 613 555 0148  Australia 02 5550 3360",
};

constexpr std::array<std::string_view, 6> kLibrariesParagraph = {
    "Norvane compiles the Tarsel Utility Directory and a family of program",
    "libraries: the Tarsel Utility Library of disk, file and system tools, the",
    "Norvane Business Library, the Norvane Education and Games Library and the",
    "Norvane Graphics Library. Behind them stands the Norvane Products Database,",
    "with thousands of programs described by vendor, file type and date.",
    "Call us or your distributor for the latest libraries and prices.",
};

constexpr std::array<std::string_view, 5> kUpdatesParagraph = {
    "Every product in the libraries is collected from its author or publisher,",
    "checked for viruses, tried out, and described in the directory together",
    "with its vendor's latest address. An update subscription brings a new",
    "directory and the newest releases every 3 months; ask for the subscription",
    "that covers the libraries you use.",
};

// One blank column inside the frame's left edge. The right edge stands at column 79, so a line may
// hold up to 77 characters, columns 2 to 78.
constexpr int kTextColumn = 2;

// Each line on the row after the cursor's.
template <std::size_t N>
void write_paragraph(Context& ctx, const std::array<std::string_view, N>& lines) {
  // The row is read afresh for each line, because say leaves the cursor on the row it has just
  // written.
  for (std::string_view line : lines) ctx.console.say(ctx.console.row() + 1, kTextColumn, line);
}

// The title starts half of its length plus four left of column 40, the
// column rounded down: an odd length starts half a column further left.
void draw_title(Context& ctx) {
  const std::string heading = setting_text(ctx, catalogue::setting::kTitle);
  ctx.console.say(0, title::centred_column(static_cast<int>(heading.size()) + 4), " " + heading + " ");
}

}  // namespace

void CUSTHELP(Context& ctx) {
  ctx.console.clear();
  use_colour(ctx, catalogue::setting::kHi);
  title::CENTER(ctx, 1, kBanner);
  use_colour(ctx, catalogue::setting::kNorm);
  ctx.console.frame(0, 0, 24, 79, true);
  use_colour(ctx, catalogue::setting::kHi);
  // Comes after the frame because the title replaces part of its top edge on row 0.
  draw_title(ctx);

  use_colour(ctx, catalogue::setting::kNorm);
  title::CENTER(ctx, 2, kMakerLines[0]);
  title::CENTER(
      ctx, 3,
      "Voice " + std::string(catalogue::kMakerTelephone) + "     Fax " + std::string(catalogue::kMakerFax));
  title::CENTER(ctx, 4, kMakerLines[2]);
  title::CENTER(ctx, ctx.console.row() + 1, kMakerLines[3]);
  // Writes no text but moves the cursor to row 6, so the first paragraph takes rows 7 to 12.
  title::CENTER(ctx, 6, "");
  write_paragraph(ctx, kLibrariesParagraph);
  // The cursor goes to row 13, which puts the second paragraph on rows 14 to 18.
  ctx.console.set_cursor(ctx.console.row() + 1, 0);  // one row left empty
  write_paragraph(ctx, kUpdatesParagraph);

  use_colour(ctx, catalogue::setting::kHi);
  ctx.console.say(23, 15, "Press any key to continue...");
  use_colour(ctx, catalogue::setting::kNorm);
  ctx.console.keyboard().wait_key();
}

}  // namespace tarsel::screens
