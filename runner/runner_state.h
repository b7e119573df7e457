#pragma once
// The runner's state for one call, as it lies in the resident part
// (runner/resident_part.h). Nothing is kept on the host between two steps:
// every record below is read from the model's memory when it is used and
// written back when it changes, addressed through the runner's data
// segment, so that state left in memory that is given up, or a resident
// part moved short, shows in what the call does.
#include <cstdint>
#include <string>

#include "platform/machine/machine.h"
#include "runner/resident_part.h"

namespace tarsel::runner {

// The runner's configuration; this application never changes it.
struct Settings {
  bool xms_allowed = true;
  bool ems_allowed = true;
  bool companion_handlers = true;
  bool overwrite_named_swap_file = false;
  bool copy_free_blocks = false;
  bool restore_drive_and_directory = false;
  bool save_and_restore_screen = false;
};

enum class Mark : std::uint8_t { kNone, kFree, kWhole, kTopPart };

struct Block {
  std::uint16_t mcb = 0;  // segment of the memory control block
  std::uint16_t owner = 0;
  std::uint16_t size = 0;
  Mark mark = Mark::kNone;
};

inline constexpr int kBlockSlots = 80;

struct Plan {
  std::uint16_t need = 0;   // N
  std::uint32_t total = 0;  // T, paragraphs to copy out
  std::uint16_t kept = 0;   // of the split block
  std::uint16_t copied = 0;
  std::uint16_t first_given_up = 0;  // F
  bool relocate = false;
  std::uint16_t relocation = 0;     // D = PSP + 10h
  std::uint16_t resident_size = 0;  // R
  std::uint16_t end = 0;            // E
};

enum class MediumKind : std::uint8_t { kNone, kXms, kEms, kFile };

namespace attr {
inline constexpr std::uint16_t kRedirectIfGivenUp = 0x01;
inline constexpr std::uint16_t kAlwaysRedirect = 0x04;
inline constexpr std::uint16_t kRestoreAfterChild = 0x10;
inline constexpr std::uint16_t kNeedsRealHandler = 0x20;
inline constexpr std::uint16_t kCompanionServed = 0x40;
inline constexpr std::uint16_t kRedirected = 0x80;
}  // namespace attr

struct CallerContext {
  machine::FarPtr dta;
  std::uint8_t video_mode = 0, columns = 0, page = 0;
  std::uint16_t cursor_position = 0, cursor_shape = 0;
};

class RunnerState {
 public:
  explicit RunnerState(machine::Machine& machine) : m(machine) {}

  machine::Machine& m;
  // The segment the runner's code runs at (its CS): home, or the
  // relocation place while it is moved down.
  std::uint16_t seg = 0;

  // Bytes of the resident part through the data segment.
  std::uint32_t resident(std::uint16_t offset) const { return machine::linear(m.cpu().ds, offset); }
  machine::FarPtr resident_ptr(std::uint16_t offset) const { return {offset, seg}; }
  std::uint8_t byte(std::uint16_t offset) const { return m.memory().byte(resident(offset)); }
  void set_byte(std::uint16_t offset, std::uint8_t v) { m.memory().set_byte(resident(offset), v); }
  std::uint16_t word(std::uint16_t offset) const { return m.memory().word(resident(offset)); }
  void set_word(std::uint16_t offset, std::uint16_t v) { m.memory().set_word(resident(offset), v); }
  std::uint32_t dword(std::uint16_t offset) const;
  void set_dword(std::uint16_t offset, std::uint32_t v);
  machine::FarPtr far(std::uint16_t offset) const { return m.memory().far_ptr(resident(offset)); }
  void set_far(std::uint16_t offset, machine::FarPtr p) { m.memory().set_far_ptr(resident(offset), p); }
  std::string text(std::uint16_t offset, std::size_t limit) const;
  // Writes `value` and a NUL (cut to limit - 1 characters).
  void set_text(std::uint16_t offset, std::string_view value, std::size_t limit);

  Settings settings() const;
  CallerContext caller() const;
  void set_caller(const CallerContext& c);
  std::uint8_t dos_major() const { return byte(resident::kDosMajor); }
  std::uint16_t psp() const { return word(resident::kPspSegment); }
  std::uint16_t home() const { return word(resident::kHome); }

  int block_count() const { return word(resident::kBlockCount); }
  Block block(int i) const;
  void set_block(int i, const Block& b);
  bool chain_continues() const { return byte(resident::kChainContinues) != 0; }
  bool copied_out() const { return byte(resident::kCopiedOut) != 0; }
  void set_copied_out(bool v) { set_byte(resident::kCopiedOut, v ? 1 : 0); }

  Plan plan() const;
  void set_plan(const Plan& p);
  void set_medium_kind(MediumKind kind) { set_byte(resident::kMediumKind, static_cast<std::uint8_t>(kind)); }
  MediumKind medium_kind() const { return static_cast<MediumKind>(byte(resident::kMediumKind)); }

  machine::FarPtr saved_vector(std::uint8_t n) const {
    return far(static_cast<std::uint16_t>(resident::kVectorSave + n * 4));
  }
  void set_saved_vector(std::uint8_t n, machine::FarPtr p) {
    set_far(static_cast<std::uint16_t>(resident::kVectorSave + n * 4), p);
  }
  std::uint16_t vector_flags(std::uint8_t n) const {
    return word(static_cast<std::uint16_t>(resident::kVectorFlags + n * 2));
  }
  void set_vector_flags(std::uint8_t n, std::uint16_t v) {
    set_word(static_cast<std::uint16_t>(resident::kVectorFlags + n * 2), v);
  }
  bool vectors_changed() const { return byte(resident::kVectorsChanged) != 0; }
  void set_vectors_changed(bool v) { set_byte(resident::kVectorsChanged, v ? 1 : 0); }

  // The runner's own stack (SS:SP of the model).
  void push(std::uint16_t v);
  std::uint16_t top_of_stack() const;
  std::uint16_t pop();

  machine::Regs dos(machine::Regs r) {
    m.interrupt(0x21, r);
    return r;
  }
  // Interrupt vector `n` as DOS gives it (function 35h) and sets it (25h),
  // so that whatever watches those calls sees the runner's changes.
  machine::FarPtr vector_through_dos(std::uint8_t n);
  void set_vector_through_dos(std::uint8_t n, machine::FarPtr p);
};

}  // namespace tarsel::runner
