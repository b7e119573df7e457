#include "web/catalogue_session.h"

#include "app/catalogue/index_files.h"
#include "app/catalogue/tables.h"
#include "app/start_up.h"
#include "platform/headless_terminal.h"

namespace tarsel::web {

std::unique_ptr<Context> open_session(const SessionPlace& place, bool build_indexes) {
  auto ctx = std::make_unique<Context>();
  ctx->env = place.env;
  ctx->drives = platform::Drives::from_environment(ctx->env, place.catalogue_dir);
  // The index build and the about screen draw on a screen nobody sees.
  ctx->terminal = std::make_unique<platform::HeadlessTerminal>();
  ctx->console.attach(ctx->terminal.get());
  // Always the per-user directory: the catalogue's own is never written.
  ctx->home.installed = true;
  app::create_public_settings(*ctx);
  app::open_tables(*ctx);
  app::note_starting_place(*ctx);
  app::enter_program_directory(*ctx, "");
  ctx->db.set_exact(false);
  app::choose_colours(*ctx);
  if (build_indexes) {
    app::ensure_indexes(*ctx);
  } else {
    ctx->db.select(catalogue::kCatalogueArea);
    ctx->db.set_index(catalogue::kNameIndex.file);
  }
  return ctx;
}

}  // namespace tarsel::web
