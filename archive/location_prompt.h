#pragma once
// The pieces the archive operations share on screen: the question with an
// input field on a location, the refusal messages of the safe form, and
// the colour settings by name.
#include <string>
#include <string_view>

#include "services/context.h"

namespace tarsel::archive {

inline constexpr std::string_view kUnusableName =
    "Sorry, this product's library file name cannot be used. Press any key.";
inline constexpr std::string_view kUnusablePath =
    "Sorry, a location may not hold quotes or control characters. Press any key.";
inline constexpr std::string_view kUnusableProgramDirectory =
    "Sorry, the program directory's name cannot be used. Press any key.";
inline constexpr std::string_view kCommandTooLong =
    "Sorry, the command would be too long. Nothing is done. Press any key.";
inline constexpr std::string_view kArchiveTooLarge =
    "Sorry, the archive is too large to unpack here. Press any key.";
inline constexpr std::string_view kNoWorkDirectory =
    "Sorry, the work directory $.TMP cannot be used. Press any key.";
// Said with the program directory's host path on the row below.
inline constexpr std::string_view kSharedProgramDirectory =
    "Sorry, other users can write in this directory: nothing is unpacked.";

// Writes `question` at row 5, column 1 with an input field on the memory
// value `name` right after it and reads the field; false when Esc ended
// the read. With `discard_typeahead` the keys typed ahead are dropped
// before the read.
bool ask_location(Context& ctx, std::string_view question, std::string_view name, bool discard_typeahead);

// Writes `message` at (row, col), waits for one key and clears the screen.
void refuse(Context& ctx, int row, int col, std::string_view message);

// Sets the colour held in the public setting NORM, HI or REVERSE.
void use_colour(Context& ctx, std::string_view setting);

}  // namespace tarsel::archive
