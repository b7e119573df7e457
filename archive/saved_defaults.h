#pragma once
// The saved answers: where the archives are (DEFZIP) and where they are
// copied to (DEFWORK), proposed at the prompts, tidied after them and kept
// in DEFAULT.MEM in the program directory with every other "DEF" value.
#include <string>
#include <string_view>

#include "services/context.h"
#include "services/tables/value.h"

namespace tarsel::archive {

// The 30 columns of a location prompt's field.
inline constexpr std::size_t kLocationWidth = 30;

// The proposal for DEFZIP, by the first case that applies: the combined
// edition before the first answer "D:" and 28 blanks; the combined edition
// afterwards the drive of DEFZIP, a backslash and the trimmed LIBRARY (not
// padded); before the first answer "A:" and 28 blanks; otherwise DEFZIP
// padded or cut to 30 columns.
std::string propose_archive_location(const tables::Value& defzip, std::string_view database,
                                     std::string_view library);
// The proposal for DEFWORK: "A:" and 28 blanks before the first answer,
// otherwise DEFWORK padded or cut to 30 columns.
std::string propose_copy_target(const tables::Value& defwork);

// `text` padded with blanks or cut to `width` columns.
std::string fit(std::string_view text, std::size_t width);
// An answer as it is kept: upper case, trailing blanks removed, then at
// most two trailing backslashes removed.
std::string tidy_location(std::string_view answer);

// Writes DEFAULT.MEM in the current directory with every value whose name
// begins with "DEF". A file that cannot be written is reported under
// `operation` and `statement` and retried on request; a full disk asks
// whether to go on without it. Refusing ends the program (ProgramExit).
void save_defaults(Context& ctx, std::string_view operation, int statement);

// The text of a memory value, or "" when it is missing or not a text.
std::string memory_text(const Context& ctx, std::string_view name);
// The trimmed text of a field of the current record ("" when it has none).
std::string field_text_trimmed(const Context& ctx, std::string_view field);

}  // namespace tarsel::archive
