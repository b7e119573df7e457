#pragma once
// The main menu of DBUTILTY: the framed screen with the title, the maker's
// telephone line and the choices, the one-character selection field, the
// dispatch to the look-ups and operations, and the exit that restores the
// starting drive and directory.
#include <string>

#include "services/context.h"

namespace tarsel::app {

// The text of the maker's telephone and fax line on row 2.
std::string maker_line();

// Draws the menu and reads the selection into CHOICE.
void show_main_menu(Context& ctx);
// Acts on the selection just read; throws ProgramExit on Exit.
void dispatch_choice(Context& ctx);
// The menu loop; ends only through Exit.
[[noreturn]] void main_menu_loop(Context& ctx);
// Exit: colour w/n, the starting drive and directory current again, the
// screen cleared; then the program ends (ProgramExit with code 0).
[[noreturn]] void leave_program(Context& ctx);

}  // namespace tarsel::app
