#include "app/dbutilty.h"

#include "app/main_menu.h"
#include "app/start_up.h"

namespace tarsel::app {

namespace {

// On every way out of the run, an index found damaged is built anew at the
// next start instead of ending that run too.
class DamagedIndexesRebuilt {
 public:
  explicit DamagedIndexesRebuilt(Context& ctx) : ctx_(ctx) {}
  ~DamagedIndexesRebuilt() { rebuild_damaged_indexes_next_start(ctx_); }
  DamagedIndexesRebuilt(const DamagedIndexesRebuilt&) = delete;
  DamagedIndexesRebuilt& operator=(const DamagedIndexesRebuilt&) = delete;

 private:
  Context& ctx_;
};

}  // namespace

void DBUTILTY(Context& ctx, const std::vector<std::string>& arguments) {
  const DamagedIndexesRebuilt rebuilt(ctx);
  start_up(ctx, arguments);
  main_menu_loop(ctx);
}

}  // namespace tarsel::app
