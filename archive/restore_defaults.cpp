/*
 * Reads the file into a scratch memory first and copies over just the entries of an accepted type,
 * so a failed read returns its status before the caller's memory is touched.
 */
#include "archive/restore_defaults.h"

#include "app/catalogue/settings.h"
#include "services/tables/mem_file.h"

namespace tarsel::archive {

namespace {

bool is_saved_answer(const tables::Value& v) { return v.is_text() || (v.is_logical() && !v.as_logical()); }

}  // namespace

Status restore_saved_answers(const platform::Drives& drives, tables::Memory& memory, std::string_view file) {
  tables::Memory saved;
  namespace setting = catalogue::setting;
  constexpr std::string_view kAnswers[] = {setting::kDefWork, setting::kDefZip, setting::kDefZipDir, setting::kDefZipDrive};
  if (Status s = tables::restore_variables(drives, saved, file, std::size(kAnswers)); !s.ok()) return s;
  // An answer that is absent or of another type leaves the value already in memory standing.
  for (const std::string_view name : kAnswers)
    if (const tables::Value* v = saved.find(name); v && is_saved_answer(*v)) memory.set(name, *v);
  return Status::Ok();
}

}  // namespace tarsel::archive
