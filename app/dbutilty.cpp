/*
 * Completes the start-up before the menu loop, which must not return because DBUTILTY is noreturn.
 */
#include "app/dbutilty.h"

#include "app/main_menu.h"
#include "app/start_up.h"

namespace tarsel::app {

void DBUTILTY(Context& ctx, const std::vector<std::string>& arguments) {
  start_up(ctx, arguments);
  main_menu_loop(ctx);
}

}  // namespace tarsel::app
