/*
 * Lays out the resident part in the machine's memory: cleared space, small handler stubs, then
 * texts and settings. The marker is written last and tells later calls that the work is done.
 */
#include "runner/resident_part.h"

namespace tarsel::runner {

namespace {
constexpr const char* kMarkerText = "RESIDENT";
}

void install_resident_part(machine::Machine& m) {
  auto& mem = m.memory();
  const auto home = m.layout().resident_home;
  const auto base = machine::linear(home);
  // Leaving here keeps the path, settings and exit code of earlier calls, which the fill would
  // wipe.
  if (mem.asciiz(base + resident::kMarker, 8) == kMarkerText) return;
  mem.fill(base, resident::kParagraphs * 16u, 0);
  // CFh is IRET, so an interrupt sent here returns at once.
  mem.set_byte(base + resident::kNullHandler, 0xCF);
  // B0h is MOV AL with the next byte as its value, so the IRET goes at +2.
  mem.set_byte(base + resident::kCriticalHandler, 0xB0);  // AL is set from the DOS version of each call
  mem.set_byte(base + resident::kCriticalHandler + 2, 0xCF);
  mem.set_byte(base + resident::kTrackerHook, 0xCF);
  mem.set_byte(base + resident::kAbortHook, 0xCF);
  mem.write_text(base + resident::kNoticeSignature, "Quenaro");
  mem.write_text(base + resident::kServiceSignature, "TSRINT()");
  mem.write_text(base + resident::kComspec, "C:\\COMMAND.COM");
  // XMS, expanded memory and companion handlers allowed; the rest off.
  const std::uint8_t settings[7] = {1, 1, 1, 0, 0, 0, 0};
  mem.write(base + resident::kSettings, settings);
  mem.set_word(base + resident::kLastInnerExit, 0xFFFF);
  mem.write_text(base + resident::kMarker, kMarkerText);
}

}  // namespace tarsel::runner
