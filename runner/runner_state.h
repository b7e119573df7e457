#pragma once
// The runner's working state for one call. What DOS or a driver is handed a
// pointer to lies in the resident part (runner/resident_part.h); the tables
// below are the runner's own bookkeeping.
#include <array>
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

struct BlockTable {
  std::array<Block, kBlockSlots> blocks{};
  int count = 0;
  bool chain_continues = false;
};

struct Plan {
  std::uint32_t need = 0;   // N
  std::uint32_t total = 0;  // T, paragraphs to copy out
  std::uint16_t kept = 0;   // of the split block
  std::uint16_t copied = 0;
  std::uint16_t first_given_up = 0;  // F
  bool relocate = false;
  std::uint16_t relocation = 0;  // D = PSP + 10h
  std::uint16_t home = 0;
  std::uint16_t resident_size = 0;  // R
  std::uint16_t end = 0;            // E
};

enum class MediumKind { kNone, kXms, kEms, kFile };

struct Medium {
  MediumKind kind = MediumKind::kNone;
  machine::FarPtr xms_entry;
  std::uint16_t xms_handle = 0;
  std::uint32_t position = 0;  // paragraphs
  std::uint16_t ems_frame = 0, ems_handle = 0, ems_page = 0, ems_offset = 0;
  std::uint16_t file_handle = 0;
  bool explicitly_named = false;
  bool more_candidates = false;
  char swap_drive = 'C';
  std::string path;  // also in the resident part's path buffer
};

struct VectorGuard {
  std::array<machine::FarPtr, 256> saved{};
  std::array<std::uint16_t, 256> flags{};
  bool changed = false;
  machine::FarPtr target;
  std::uint8_t pic_mask = 0;
  bool pic_mask_saved = false;
};

namespace attr {
inline constexpr std::uint16_t kRedirectIfGivenUp = 0x01;
inline constexpr std::uint16_t kAlwaysRedirect = 0x04;
inline constexpr std::uint16_t kRestoreAfterChild = 0x10;
inline constexpr std::uint16_t kNeedsRealHandler = 0x20;
inline constexpr std::uint16_t kCompanionServed = 0x40;
inline constexpr std::uint16_t kRedirected = 0x80;
}  // namespace attr

struct CallerContext {
  machine::FarPtr stack, dta;
  std::uint16_t data_segment = 0;
  std::uint8_t video_mode = 0, columns = 0, page = 0;
  std::uint16_t cursor_position = 0, cursor_shape = 0;
  std::uint8_t dos_major = 0;
  machine::FarPtr in_dos;
};

struct ChildContext {
  machine::FarPtr saved_int21, saved_int09;
  std::uint16_t exec_stack_pointer = 0;
  std::uint8_t drive = 0;
  std::string directory;
};

struct PspContext {
  std::uint32_t stack_save = 0;  // the double word at 2Eh
  std::uint16_t handle_count = 0;
  machine::FarPtr handle_pointer;
};

struct RunnerState {
  explicit RunnerState(machine::Machine& machine) : m(machine) {}

  machine::Machine& m;
  Settings settings;
  std::uint16_t seg = 0;  // the resident part's current segment
  std::uint16_t psp = 0;
  CallerContext caller;
  ChildContext child;
  PspContext psp_saved;
  BlockTable table;
  Plan plan;
  Medium medium;
  VectorGuard guard;
  bool copied_out = false;
  std::string swap_list;  // also in the resident part's swap-location buffer

  std::uint32_t resident(std::uint16_t offset) const { return machine::linear(seg, offset); }
  machine::FarPtr resident_ptr(std::uint16_t offset) const { return {offset, seg}; }
  machine::Regs dos(machine::Regs r) {
    m.interrupt(0x21, r);
    return r;
  }
};

}  // namespace tarsel::runner
