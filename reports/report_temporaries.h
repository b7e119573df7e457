#pragma once
// The temporaries that a run killed while it wrote a report or conversion
// file (the type listing's stays open until the disk list or the end) left
// beside it in the current directory: the start-up removes them.
#include "platform/drives.h"

namespace tarsel::reports {

void remove_left_report_temporaries(const platform::Drives& drives);

}  // namespace tarsel::reports
