#pragma once
// The number of cores this process may run on: those of its CPU affinity
// (as `taskset` or a container sets it), at least 1. Work split over
// threads uses one thread per core.
namespace tarsel::platform {

unsigned usable_cores();

}  // namespace tarsel::platform
