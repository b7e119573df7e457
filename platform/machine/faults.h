#pragma once
// Failures and events a test can inject into the machine model, so that the
// paths that real hardware rarely takes can be exercised. A counter of -1
// never fires; n >= 0 lets n operations succeed and fails every one after
// them.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarsel::machine {

class Machine;

struct ClockTime {
  std::uint8_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

struct Faults {
  int xms_writes_before_failure = -1;          // moves into extended memory
  int xms_reads_before_failure = -1;           // moves out of it
  int ems_maps_before_failure = -1;            // function 44h with a logical page
  std::uint8_t ems_failing_function = 0;       // the manager answers AH = 80h to this function
  int file_writes_before_failure = -1;         // DOS 40h
  int file_reads_before_failure = -1;          // DOS 3Fh
  bool file_close_fails = false;               // DOS 3Eh on a file handle
  std::uint16_t create_error = 0;              // DOS 3Ch fails with this code
  int failing_creates = -1;                    // that many creates fail, the later ones work (-1: all)
  std::optional<std::uint16_t> free_clusters;  // DOS 36h reports this many free clusters
  std::uint16_t exec_error = 0;                // DOS 4Bh fails with this code
  // Runs while the child runs (after the host process has ended, before its
  // own end is delivered): a test plays the child's part here, writing into
  // memory, hooking vectors, removing files. Its 4Ch or 31h ends the child;
  // after Machine::start_program() the next one ends that program instead.
  std::function<void(Machine&)> during_child;
  // Vectors raised while the child runs (after during_child), as its
  // hardware or its own INT instructions would raise them.
  std::vector<std::uint8_t> interrupts_during_child;
  // Runs after every DOS call the model carries out, as an interrupt that
  // arrives between two instructions would.
  std::function<void(Machine&)> after_each_dos_call;
  // Replaces the host clock of DOS 2Ch.
  std::function<ClockTime()> clock;

  // True when the counter lets this operation fail; counts it down otherwise.
  static bool fires(int& counter) {
    if (counter < 0) return false;
    if (counter == 0) return true;
    --counter;
    return false;
  }
};

}  // namespace tarsel::machine
