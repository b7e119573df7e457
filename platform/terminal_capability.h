#pragma once
// Whether the user's terminal can show colour: the stand-in for the check of
// the display adapter. False for TERM=dumb (or no TERM), for a terminal whose
// terminfo entry reports fewer than 8 colours, and when NO_COLOR is set to a
// non-empty value.
#include <optional>
#include <string>

#include "platform/drives.h"

namespace tarsel::platform {

bool color_display_for(const std::optional<std::string>& term, const std::optional<std::string>& no_color,
                       std::optional<int> terminfo_colours);

// The "colors" capability of the terminfo entry of $TERM, by asking tput.
std::optional<int> terminfo_colours();

bool detect_color_display(const EnvLookup& env);

// Why the terminal named by TERM cannot show the program's screen, or
// nothing when it can: TERM=dumb (and no TERM at all) moves no cursor.
std::optional<std::string> unusable_terminal(const std::optional<std::string>& term);

}  // namespace tarsel::platform
