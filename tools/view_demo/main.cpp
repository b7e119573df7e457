// view-demo FILE: shows one file with DISPFILE on the real terminal, with the
// arguments the application's callers pass (rows 0 to 23, bar mode, step 5,
// lines of 90 columns), and prints the code of the key that ended the
// viewing once the terminal is given back. FILE is a DOS path resolved
// through the drives (C: is the host root unless TARSEL_DRIVE_C says other).
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/terminal_linux.h"
#include "services/context.h"
#include "viewer/dispfile.h"

int main(int argc, char** argv) {
  using namespace tarsel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: view-demo FILE\n");
    return 2;
  }
  Context ctx;
  ctx.env = platform::process_environment();
  ctx.drives = platform::Drives::from_environment(ctx.env, std::filesystem::current_path());
  ctx.terminal = platform::LinuxTerminal::open(ctx.env);
  if (!ctx.terminal) {
    std::fprintf(stderr, "view-demo: standard input and output must be a terminal\n");
    return 2;
  }
  ctx.console.attach(ctx.terminal.get());
  const std::string result = viewer::DISPFILE(ctx, argv[1], 0, 0, 23, 79, 1, 23, 31, "\x1b", false, 5, 90);
  ctx.console.attach(nullptr);
  ctx.terminal.reset();
  if (result.empty())
    std::printf("view-demo: result empty\n");
  else
    std::printf("view-demo: result %d\n", static_cast<unsigned char>(result[0]));
  return 0;
}
