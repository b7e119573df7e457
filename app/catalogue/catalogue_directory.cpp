/*
 * Joins a file name to the drive and directory held in the memory values, reading both afresh on
 * each call.
 */
#include "app/catalogue/catalogue_directory.h"

#include "app/catalogue/main_values.h"

namespace tarsel::catalogue {

namespace {

std::string text_of(const tables::Memory& memory, std::string_view name) {
  const tables::Value* v = memory.find(name);
  return v && v->is_text() ? v->as_text() : std::string();
}

}  // namespace

std::string catalogue_file(const tables::Memory& memory, std::string_view name) {
  const std::string drive = text_of(memory, main_value::kStartDrive);
  if (drive.empty()) return std::string(name);
  std::string dir = text_of(memory, main_value::kStartDir);
  // The root is noted as "\" and already ends so; "\WORK" gains the separator, giving
  // "\WORK\README".
  if (!dir.ends_with('\\')) dir += '\\';
  return drive + dir + std::string(name);
}

}  // namespace tarsel::catalogue
