#pragma once
// What a hostile disc or archive can leave at a name that Tarsel is about
// to write: a link to a file outside, a link to a place that does not exist
// yet, a second (hard) name of a file outside, a FIFO. A test plants one,
// lets Tarsel write the name, and checks that the victim is as it was and
// that the name now holds a plain file of its own.
#include <filesystem>
#include <string_view>

namespace tarsel::testing {

enum class Planted { kLinkToFile, kDanglingLink, kHardLink, kFifo };
inline constexpr Planted kEveryPlanted[] = {Planted::kLinkToFile, Planted::kDanglingLink, Planted::kHardLink,
                                            Planted::kFifo};

inline constexpr std::string_view kVictimBytes = "victim's own bytes\n";

std::string_view describe(Planted kind);

// Plants `kind` at `name`. The victim (outside the place written) holds
// kVictimBytes afterwards, except for a dangling link, whose victim does
// not exist; a FIFO has no victim.
void plant(Planted kind, const std::filesystem::path& name, const std::filesystem::path& victim);

// Whether the victim is as plant() left it.
bool victim_untouched(Planted kind, const std::filesystem::path& victim);

// Whether `name` is a plain file of one name (no link, device or FIFO).
bool own_plain_file(const std::filesystem::path& name);

}  // namespace tarsel::testing
