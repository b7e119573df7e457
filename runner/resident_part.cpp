#include "runner/resident_part.h"

namespace tarsel::runner {

namespace {
constexpr const char* kMarkerText = "RESIDENT";
}

machine::FarPtr at(std::uint16_t seg, std::uint16_t offset) { return {offset, seg}; }

void install_resident_part(machine::Machine& m) {
  auto& mem = m.memory();
  const auto home = m.layout().resident_home;
  const auto base = machine::linear(home);
  if (mem.asciiz(base + resident::kMarker, 8) == kMarkerText) return;
  mem.fill(base, resident::kBytes, 0);
  mem.set_byte(base + resident::kNullHandler, 0xCF);
  mem.set_byte(base + resident::kCriticalHandler, 0xB0);
  mem.set_byte(base + resident::kCriticalHandler + 1, m.config().dos_major >= 3 ? 3 : 0);
  mem.set_byte(base + resident::kCriticalHandler + 2, 0xCF);
  mem.set_byte(base + resident::kTrackerHook, 0xCF);
  mem.set_byte(base + resident::kAbortHook, 0xCF);
  mem.write_text(base + resident::kNoticeSignature, "Quenaro");
  mem.write_text(base + resident::kServiceSignature, "TSRINT()");
  mem.write_text(base + resident::kComspec, "C:\\COMMAND.COM");
  mem.set_word(base + resident::kLastInnerExit, 0xFFFF);
  mem.write_text(base + resident::kMarker, kMarkerText);
}

}  // namespace tarsel::runner
