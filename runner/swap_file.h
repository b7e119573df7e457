#pragma once
// Chooses and creates the swap file from the swap-location list: candidates
// separated by semicolons, each a directory (the file then gets a name made
// from the clock) or a file name; an empty list is the current directory of
// the current drive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runner/runner_state.h"

namespace tarsel::runner {

inline constexpr int kSwapDriveFull = 10;
inline constexpr int kSwapDriveInvalid = 11;
inline constexpr int kSwapWriteFailed = 12;
inline constexpr int kNoSwapLocation = 15;
inline constexpr int kSwapFileExists = 16;

// The candidates of a list ("" for an empty one).
std::vector<std::string> swap_candidates(std::string_view list);

// Eight upper-case hexadecimal digits: seconds and hundredths, then hours
// and minutes.
std::string generated_swap_name(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds,
                                std::uint8_t hundredths);

// 0 with the file created and open, or the code that ends the call.
int set_up_swap_file(RunnerState& s);

// DOS 3Dh on the swap path; false when it cannot be opened.
bool open_swap_file(RunnerState& s);

}  // namespace tarsel::runner
