// Placeholder until the about screen arrives.
#include "screens/custhelp.h"

namespace tarsel::screens {

void CUSTHELP(Context&) {}

}  // namespace tarsel::screens
