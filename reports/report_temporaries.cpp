/*
 * Resolves each report output name as if to create it and clears the temporaries left for that
 * path; a name that does not resolve is skipped, and the type listing's name first gets its
 * default extension.
 */
#include "reports/report_temporaries.h"

#include <string>

#include "platform/left_temporaries.h"
#include "services/report_output/conversion_line.h"
#include "reports/disk_list_format.h"
#include "reports/type_list_format.h"
#include "services/screen/alternate_file.h"

namespace tarsel::reports {

void remove_left_report_temporaries(const platform::Drives& drives) {
  for (const std::string& name : {screen::AlternateFile::with_default_extension(kTypeListName),
                                  std::string(kDiskListName), std::string(kColumnarName),
                                  std::string(kDelimitedName)})
    if (const auto host = drives.resolve_for_create(name)) (void)platform::remove_left_temporaries(*host);
}

}  // namespace tarsel::reports
