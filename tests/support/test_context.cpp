/*
 * Assembles a Context from parts the test controls, so drive mapping does not depend on the host's
 * environment variables. make_test_context wires up the whole object, headless() gets its terminal
 * back with the full type, and map_drives swaps the drives later.
 */
#include "tests/support/test_context.h"

#include <stdexcept>

namespace tarsel::testing {

std::unique_ptr<Context> make_test_context(const std::filesystem::path& drive_c, bool color) {
  auto ctx = std::make_unique<Context>();
  const std::string root = drive_c.string();
  // root is captured by value because the function outlives this call. Any name but TARSEL_DRIVE_C
  // reads as unset, whatever the host has.
  ctx->env = [root](const std::string& name) -> std::optional<std::string> {
    if (name == "TARSEL_DRIVE_C") return root;
    return std::nullopt;
  };
  // env must be assigned first, since the drives are built from it.
  ctx->drives = platform::Drives::from_environment(ctx->env, drive_c);
  ctx->terminal = std::make_unique<platform::HeadlessTerminal>(color);
  ctx->console.attach(ctx->terminal.get());
  ctx->console.attach_printer(&ctx->printer);
  return ctx;
}

platform::HeadlessTerminal& headless(Context& ctx) {
  // A null terminal also gives null here and ends in the exception.
  auto* t = dynamic_cast<platform::HeadlessTerminal*>(ctx.terminal.get());
  if (!t) throw std::logic_error("the context has no headless terminal");
  return *t;
}

void map_drives(Context& ctx, const std::map<char, std::filesystem::path>& roots,
                const std::filesystem::path& cwd) {
  // Only the drives change; ctx.env still answers as it did before. The letter is compared as
  // written, so the key 'D' answers TARSEL_DRIVE_D and 'd' does not.
  ctx.drives = platform::Drives::from_environment(
      [roots](const std::string& name) -> std::optional<std::string> {
        for (const auto& [letter, root] : roots)
          if (name == std::string("TARSEL_DRIVE_") + letter) return root.string();
        return std::nullopt;
      },
      cwd);
}

}  // namespace tarsel::testing
