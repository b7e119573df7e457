#include "services/tables/pages_behind.h"

#include "platform/resident.h"

namespace tarsel::tables {

void ResidentCap::look() {
  if (platform::mapped_file_resident_bytes() < kPassResident) return;
  if (releasing_.exchange(true)) return;  // another thread is letting them go
  release_all_();
  releasing_ = false;
}

}  // namespace tarsel::tables
