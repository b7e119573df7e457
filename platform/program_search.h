#pragma once
// The one search of PATH for the host programs Tarsel starts: the
// unpacking program, the printer command, external programs of the
// command processor stand-in, and the program itself when it was started
// by a bare name.
//
// Only absolute directories of PATH are searched. An empty entry (a
// leading, doubled or trailing colon), "." and every other relative entry
// are skipped: they name the current directory or one below it, which may
// be a catalogue disc, the program directory or the work directory, and a
// program there is never run. For the same reason an absolute entry that
// names the process's working directory (the catalogue directory Tarsel
// was started in; the work or program directory the command processor
// runs in) is skipped too. A PATH that is not set searches
// kDefaultSearchPath; one that is set but holds no absolute directory
// finds nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarsel::platform {

inline constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// The first executable regular file `name` (a bare name: one with a slash,
// or an empty one, finds nothing) in the absolute directories of
// `path_list`, in their order.
std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  const std::optional<std::string>& path_list);

}  // namespace tarsel::platform
