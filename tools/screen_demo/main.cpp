// Draws a framed screen with a centred title, reads one input field and
// shows what was typed, on the real terminal; the end-to-end screen test
// runs it in tmux. Esc in the field or after it ends the program.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/title/center.h"
#include "app/title/titlebox.h"
#include "platform/program_exit.h"
#include "platform/terminal_linux.h"
#include "services/context.h"
#include "services/screen/read_fields.h"

namespace {

// F2 and F3 hand the terminal to a child process as the command runner
// does: the child finds the terminal in cooked mode with the program's
// screen still shown. The F2 child records its settings in the file named
// by TARSEL_DEMO_CHILD_STTY; the F3 child fails, and its message is kept
// over the program's screen until a key is pressed.
void hand_over(tarsel::Context& ctx, bool failing) {
  ctx.terminal->suspend();
  const int status =
      std::system(failing ? "echo CHILD-FAILED; exit 3"
                          : "stty -a > \"${TARSEL_DEMO_CHILD_STTY:-/dev/null}\"; echo CHILD-RAN");
  if (status != 0) ctx.terminal->hold_until_key();
  ctx.terminal->resume();
}

int run(tarsel::Context& ctx) {
  using tarsel::tables::Value;
  tarsel::screen::Console& c = ctx.console;
  c.set_color("w/b");
  c.clear();
  c.frame(0, 0, 24, 79, true);
  tarsel::title::TITLEBOX(ctx, 1);
  tarsel::title::CENTER(ctx, 1, "Screen demo \x84 \xB1");
  c.say(5, 10, "Name:");
  ctx.db.memory().set("MNAME", Value::text(std::string(10, ' ')));
  c.declare_field_here(tarsel::screen::memory_field(ctx.db.memory(), "MNAME", "!"));
  c.set_color("n/w");
  c.clear_to_end_of_screen(23, 0);
  c.say(23, 2, "Type a name and press Enter, Esc to leave");
  c.set_color("w/b");
  if (!tarsel::screen::read_fields(c, ctx.db)) return 0;
  c.say(7, 10, "You typed: " + ctx.db.memory().find("MNAME")->as_text() + "|");
  c.say(9, 10, "Press a key");
  const int key = c.keyboard().wait_key();
  c.say(11, 10, "Key code " + std::to_string(key));
  c.say(12, 10, "Press Esc");
  while (c.keyboard().wait_key() != 27) {
    if (c.keyboard().last_key() == -1 || c.keyboard().last_key() == -2)
      hand_over(ctx, c.keyboard().last_key() == -2);
    c.say(11, 10, "Key code " + std::to_string(c.keyboard().last_key()) + "    ");
  }
  return 0;
}

}  // namespace

int main() {
  tarsel::Context ctx;
  ctx.env = tarsel::platform::process_environment();
  ctx.drives = tarsel::platform::Drives::from_environment(ctx.env, std::filesystem::current_path());
  ctx.terminal = tarsel::platform::LinuxTerminal::open(ctx.env);
  if (!ctx.terminal) {
    std::fputs("tarsel-screen-demo: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  ctx.console.attach(ctx.terminal.get());
  try {
    return run(ctx);
  } catch (const tarsel::ProgramExit& e) {
    return e.code();
  }
}
