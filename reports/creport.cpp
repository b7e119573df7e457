// Placeholder until the reports menu arrives.
#include "reports/creport.h"

namespace tarsel::reports {

void CREPORT(Context&) {}

}  // namespace tarsel::reports
