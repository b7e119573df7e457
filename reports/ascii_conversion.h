#pragma once
// The two ASCII conversions of the current work area: every record from the
// first to the last in the current order that passes the filter, deleted
// records included, one line each (conversion_line.h), then one byte 1Ah.
// When no record passes, the file is left empty (0 bytes).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "services/report_output/conversion_line.h"
#include "services/report_output/report_failures.h"
#include "services/tables/database.h"

namespace tarsel::reports {

// Finds the host path at which to create the file; nullopt when its
// directory does not exist. Asked again on each retry.
using CreatePath = std::function<std::optional<std::filesystem::path>()>;

struct ConversionWritten {
  std::uint64_t records = 0;
  std::uint64_t fields_blanked = 0;  // fields whose control bytes were written as blanks
};

// Writes the file and says how many records it holds. A file that cannot
// be created is reported under `shown_name` with the retry question. Writes
// ask `faults` (when given) whether they are to fail.
ConversionWritten write_conversion(tables::Database& db, ConversionForm form, std::string_view shown_name,
                               const CreatePath& path, const FailureSite& site,
                               platform::FileFaults* faults = nullptr);

}  // namespace tarsel::reports
