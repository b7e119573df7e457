/*
 * Runs both listings on the fixture catalogue under large and tiny index budgets, and checks that
 * the budget survives and that the files match the goldens.
 */
#include "reports/scratch_index.h"

#include <gtest/gtest.h>

#include <functional>

#include "reports/disk_list_report.h"
#include "reports/disklist.h"
#include "reports/report_goldens.h"

namespace tarsel::reports {
namespace {

using test::ReportsFixture;

struct Listing {
  const char* name;
  std::function<void(Context&)> write;
};

const Listing kListings[] = {
    {"type listing", [](Context& ctx) { DISKLIST(ctx); }},
    {"disk list", [](Context& ctx) { write_disk_list(ctx, "CREPORT"); }},
};

TEST(ScratchIndex, TheListingsGiveTheDatabasesBudgetBack) {
  // Above the listings' own budget and below it: later index builds keep
  // the database's.
  for (const std::size_t budget : {4 * kScratchIndexMemory, std::size_t{4096}})
    for (const Listing& listing : kListings) {
      SCOPED_TRACE(listing.name);
      ReportsFixture f;
      // 768 MiB is cut to 192 MiB for the build and must come back; 4096 bytes is already the
      // smaller of the two and stays.
      f.ctx->db.set_index_memory(budget);
      listing.write(*f.ctx);
      EXPECT_EQ(f.ctx->db.index_memory(), budget);
    }
}

TEST(ScratchIndex, ListingsWhoseKeysGoThroughRunsAreTheSame) {
  ReportsFixture f;
  f.ctx->db.set_index_memory(64);  // less than the keys of two products
  DISKLIST(*f.ctx);
  write_disk_list(*f.ctx, "CREPORT");
  // Read only after the disk list is written, since the type listing's file stays open until then;
  // 1A is its end mark.
  EXPECT_EQ(f.read("TYPELIST.TXT"), test::type_listing_golden() + "\x1A");
  EXPECT_EQ(f.read("DISKLIST.TXT"), test::disk_list_golden());
}

}  // namespace
}  // namespace tarsel::reports
