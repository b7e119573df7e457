#pragma once
// A small model of a real-mode PC on which the child command runner works:
// 1 MiB of conventional memory with the interrupt vector table and the DOS
// memory chain, the DOS and BIOS calls the runner makes (as functions taking
// and giving back registers), I/O ports, an optional XMS driver and
// expanded memory manager, and DOS function 4Bh starting the command
// processor as a real host process.
//
// Interrupts go through the vector table. A vector's target is either a
// handler of the model itself (DOS, BIOS, drivers, and hooks a program
// registers at its own address) or code in memory, of which the model runs
// the few forms a resident program leaves there: IRET (CFh), MOV AL,n then
// IRET (B0h n CFh) and a far jump (EAh). Anything else is counted as a wild
// interrupt: a vector that points into memory overwritten by a child.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"
#include "platform/machine/dos_files.h"
#include "platform/machine/ems_manager.h"
#include "platform/machine/faults.h"
#include "platform/machine/host_child.h"
#include "platform/machine/layout.h"
#include "platform/machine/memory.h"
#include "platform/machine/regs.h"
#include "platform/machine/xms_driver.h"
#include "platform/terminal.h"

namespace tarsel::machine {

struct MachineConfig {
  LayoutConfig layout;
  std::uint32_t xms_kb = 0;  // 0: no XMS driver
  std::uint32_t ems_kb = 0;  // 0: no expanded memory manager
  std::uint8_t dos_major = 5, dos_minor = 0;
  std::uint16_t child_paragraphs = 0x0400;  // least free block the command processor loads into
  std::uint8_t pic_mask = 0x00;             // interrupt controller mask at start
};

// The host's environment as the model's environment block, with COMSPEC
// naming the command processor stand-in unless the host has one; XMS and
// expanded memory from TARSEL_XMS_KB and TARSEL_EMS_KB.
MachineConfig machine_config_from_host(const platform::EnvLookup& env, const platform::Drives& drives);

// The registers of the running program that outlast a single call: its
// stack and data segment.
struct Cpu {
  std::uint16_t ss = 0, sp = 0, ds = 0;
};

struct WildInterrupt {
  std::uint8_t vector = 0;
  FarPtr target;
};

class Machine {
 public:
  using Handler = std::function<void(Regs&)>;

  Machine(MachineConfig config, platform::Drives& drives);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& memory() { return mem_; }
  const Memory& memory() const { return mem_; }
  const Layout& layout() const { return layout_; }
  const MachineConfig& config() const { return config_; }
  Cpu& cpu() { return cpu_; }
  const Cpu& cpu() const { return cpu_; }
  Faults& faults() { return faults_; }
  DosFiles& files() { return files_; }
  platform::Drives& drives() { return drives_; }
  XmsDriver* xms() { return xms_.get(); }
  EmsManager* ems() { return ems_.get(); }

  // The terminal handed to the child while it runs and read by the BIOS
  // keyboard call; none in tests that need no keys.
  void set_terminal(platform::Terminal* terminal) { terminal_ = terminal; }
  // Where DOS function 09h writes (by default the host's standard output).
  // The terminal is handed over for such text; take_back_terminal() repaints.
  void set_text_sink(std::function<void(std::string_view)> sink) { text_sink_ = std::move(sink); }
  void take_back_terminal();

  // INT n through the vector table.
  void interrupt(std::uint8_t n, Regs& r);
  // Runs the code at `at` as the handler of interrupt n.
  void run_handler(FarPtr at, std::uint8_t n, Regs& r);
  // A far call (the XMS driver's entry point).
  void far_call(FarPtr at, Regs& r);
  // Code of the model or of a test at an address of the model.
  void set_native(FarPtr at, Handler handler) { natives_[at.linear()] = std::move(handler); }
  void clear_native(FarPtr at) { natives_.erase(at.linear()); }

  FarPtr vector(std::uint8_t n) const { return mem_.far_ptr(n * 4u); }
  void set_vector(std::uint8_t n, FarPtr p) { mem_.set_far_ptr(n * 4u, p); }
  FarPtr rom_handler(std::uint8_t n) const { return {static_cast<std::uint16_t>(n * 16), addr::kRomSegment}; }

  std::uint8_t in(std::uint16_t port) const;
  void out(std::uint16_t port, std::uint8_t value);
  void set_keyboard_data(std::uint8_t scan) { port60_ = scan; }
  std::uint8_t shift_flags() const { return mem_.byte(linear(addr::kBiosData, addr::kShiftFlagsOffset)); }
  void set_shift_flags(std::uint8_t v) { mem_.set_byte(linear(addr::kBiosData, addr::kShiftFlagsOffset), v); }
  std::uint8_t in_dos() const { return mem_.byte(linear(addr::kDosSegment, addr::kInDosOffset)); }
  void set_in_dos(std::uint8_t v) { mem_.set_byte(linear(addr::kDosSegment, addr::kInDosOffset), v); }

  // What happened, for tests.
  const std::string& dos_output() const { return dos_output_; }
  const std::vector<WildInterrupt>& wild_interrupts() const { return wild_; }
  const std::vector<HostChildRequest>& children() const { return children_; }
  int mode_sets() const { return mode_sets_; }
  int end_of_interrupts() const { return eoi_count_; }
  bool keyboard_closed() const { return keyboard_closed_; }
  bool child_running() const { return in_exec_; }
  std::uint8_t video_mode() const { return video_mode_; }
  std::uint16_t cursor_shape() const { return cursor_shape_; }
  std::uint16_t current_psp() const { return layout_.psp; }
  std::uint16_t dta_segment() const { return dta_.seg; }
  // The byte pattern a child leaves in the free memory it was given.
  static std::uint8_t child_pattern_byte(std::uint32_t linear) {
    return static_cast<std::uint8_t>(0xA5 ^ (linear >> 4));
  }

 private:
  void install_rom_handlers();
  void dos(Regs& r);
  void dos_files_call(Regs& r);
  void dos_find_first(Regs& r);
  void dos_free_space(Regs& r);
  void dos_exec(Regs& r);
  void dos_terminate(Regs& r);
  void video(Regs& r);
  void keyboard(Regs& r);
  void multiplex(Regs& r);
  void write_text(std::string_view text);
  std::vector<std::string> environment_strings(std::uint16_t env_seg) const;
  std::uint16_t largest_free_block() const;
  void give_free_memory_to_child();
  void simulate_hardware_interrupts();

  MachineConfig config_;
  platform::Drives& drives_;
  Cpu cpu_;
  Memory mem_;
  Layout layout_;
  Faults faults_;
  DosFiles files_;
  std::unique_ptr<XmsDriver> xms_;
  std::unique_ptr<EmsManager> ems_;
  platform::Terminal* terminal_ = nullptr;
  std::function<void(std::string_view)> text_sink_;
  std::map<std::uint32_t, Handler> natives_;
  FarPtr dta_{0x80, 0};
  std::uint8_t pic_mask_ = 0;
  std::uint8_t port60_ = 0, port61_ = 0;
  std::uint8_t video_mode_ = 3, video_cols_ = 80, video_page_ = 0;
  std::uint16_t cursor_pos_ = 0, cursor_shape_ = 0x0607;
  int mode_sets_ = 0, eoi_count_ = 0;
  bool in_exec_ = false;
  bool keyboard_closed_ = false;
  bool terminal_lent_for_text_ = false;
  std::string dos_output_;
  std::vector<WildInterrupt> wild_;
  std::vector<HostChildRequest> children_;
};

}  // namespace tarsel::machine
