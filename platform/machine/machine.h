#pragma once
// A small model of a real-mode PC on which the child command runner works:
// 1 MiB of conventional memory with the interrupt vector table and the DOS
// memory chain, the DOS and BIOS calls the runner makes (as functions taking
// and giving back registers), I/O ports, an optional XMS driver and
// expanded memory manager, and DOS function 4Bh starting the command
// processor as a real host process.
//
// DOS is modelled as strictly as the runner needs: EXEC allocates the
// child's environment and program blocks through the memory chain (a
// damaged chain fails with error 7, a largest block smaller than the PSP,
// the program's image and what it asks for beyond that with error 8),
// takes the command tail only with its carriage return right after the
// counted characters (error 11 otherwise), writes the child's PSP, keeps the
// caller's SS:SP at PSP:2Eh, gives the child a copy of the caller's handle
// table and sets the DTA to the child's PSP:80h (its end sets it to the
// parent's); file handles are entries of the current PSP's handle table;
// function 4Ch or 31h while the child runs ends it, as the abort key's
// INT 09h does when the terminal's interrupt key ended the host child.
//
// The child fills every paragraph of the memory it is given with a pattern
// in which no byte is one of the harmless forms below, so that a vector
// left pointing into that memory always shows as a wild interrupt.
//
// Interrupts go through the vector table. A vector's target is either a
// handler of the model itself (DOS, BIOS, drivers, and hooks a program
// registers at its own address) or code in memory, of which the model runs
// the few forms a resident program leaves there: IRET (CFh), MOV AL,n then
// IRET (B0h n CFh) and a far jump (EAh). Anything else is counted as a wild
// interrupt: a vector that points into memory overwritten by a child.
#include <cstdint>
#include <filesystem>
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
  std::uint16_t xms_version = 0x0300;       // as driver function 00h gives it (BCD)
  std::uint8_t ems_version = 0x40;          // as function 46h gives it (BCD)
  std::uint8_t ems_status = 0x00;           // as function 40h gives it in AH
  // What the command processor's program asks for beyond its PSP and its
  // image, as the minimum allocation of a program file's header does.
  std::uint16_t child_paragraphs = 0x0400;
  DiskGeometry disk;  // every drive's, through function 36h
  std::uint8_t pic_mask = 0x00;             // interrupt controller mask at start
};

// The host's environment as the model's environment block, with COMSPEC
// naming the command processor stand-in unless the host has one (a host
// path in COMSPEC, or the stand-in's, is given in DOS form, through a drive
// letter of its own for the program's directory when that form would be
// longer than the 79 characters the runner takes); XMS and
// expanded memory from TARSEL_XMS_KB and TARSEL_EMS_KB; the DOS, XMS and EMS
// versions from TARSEL_DOS_VERSION, TARSEL_XMS_VERSION and
// TARSEL_EMS_VERSION ("major.minor") and the EMS status from
// TARSEL_EMS_STATUS (a number).
MachineConfig machine_config_from_host(const platform::EnvLookup& env, platform::Drives& drives);

// The registers of the running program that outlast a single call: its
// stack and data segment.
struct Cpu {
  std::uint16_t ss = 0, sp = 0, ds = 0;
};

struct WildInterrupt {
  std::uint8_t vector = 0;
  FarPtr target;
};

// How the last child EXEC started came to its end.
struct ChildEnd {
  std::uint8_t exit_code = 0;
  bool resident = false;          // function 31h
  bool by_abort_key = false;      // 4Ch raised inside the keyboard interrupt
  bool host_interrupted = false;  // the terminal's interrupt key ended the host process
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
  // When set, a command processor that ends with a non-zero exit code
  // leaves its output on the screen until a key is pressed, so that a
  // failed command is never taken for one that went through.
  void keep_failed_output(bool keep) { keep_failed_output_ = keep; }
  // While set (>= 0), every child starts in the directory this descriptor
  // holds open (fchdir in the child), whatever its path names by then: a
  // directory checked once cannot be swapped before the child writes
  // there. -1 starts children in the current directory by its path again.
  void start_children_in(int directory_fd) { child_directory_fd_ = directory_fd; }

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
  // A key press with these shift flags held: the scan code at port 60h and
  // INT 09h raised, as the keyboard controller does.
  void press_key(std::uint8_t scan, std::uint8_t shift_flags);
  // The DOS version from now on (as a version-setting tool would make DOS
  // report it); the configuration keeps the one the machine started with.
  void set_dos_version(std::uint8_t major, std::uint8_t minor) {
    dos_major_ = major;
    dos_minor_ = minor;
  }
  std::uint8_t shift_flags() const { return mem_.byte(linear(addr::kBiosData, addr::kShiftFlagsOffset)); }
  void set_shift_flags(std::uint8_t v) { mem_.set_byte(linear(addr::kBiosData, addr::kShiftFlagsOffset), v); }
  void set_in_dos(std::uint8_t v) { mem_.set_byte(linear(addr::kDosSegment, addr::kInDosOffset), v); }

  // What happened, for tests.
  const std::string& dos_output() const { return dos_output_; }
  const std::vector<WildInterrupt>& wild_interrupts() const { return wild_; }
  const std::vector<HostChildRequest>& children() const { return children_; }
  int mode_sets() const { return mode_sets_; }
  int disk_flushes() const { return disk_flushes_; }  // DOS function 0Dh
  int end_of_interrupts() const { return eoi_count_; }
  // Keys acknowledged to the keyboard controller (port 61h bit 7 set and
  // cleared again) and keys the BIOS keyboard interrupt took in.
  int keyboard_acknowledgements() const { return keyboard_acks_; }
  int keys_to_bios() const { return keys_to_bios_; }
  const std::optional<ChildEnd>& last_child_end() const { return last_child_end_; }
  // While a child runs: it starts a program of its own, whose end (4Ch or
  // 31h) comes next and leaves the child running.
  void start_program() { ++running_programs_; }
  bool keyboard_closed() const { return keyboard_closed_; }
  bool child_running() const { return in_exec_; }
  std::uint8_t video_mode() const { return video_mode_; }
  std::uint16_t cursor_shape() const { return cursor_shape_; }
  std::uint16_t current_psp() const { return current_psp_; }
  FarPtr dta() const { return dta_; }
  // The byte pattern a child leaves in the free memory it was given: it
  // differs from paragraph to paragraph and is never IRET (CFh), MOV AL
  // (B0h) or a far jump (EAh).
  static std::uint8_t child_pattern_byte(std::uint32_t linear) {
    const auto v = static_cast<std::uint8_t>(0xA5 ^ (linear >> 4));
    return (v == 0xCF || v == 0xB0 || v == 0xEA) ? static_cast<std::uint8_t>(v ^ 0x01) : v;
  }

 private:
  void install_rom_handlers();
  void dos(Regs& r);
  void dos_function(Regs& r);
  void dos_print_string(Regs& r);
  void dos_get_time(Regs& r);
  void dos_current_directory(Regs& r);
  void dos_files_call(Regs& r);
  void dos_find_first(Regs& r);
  void dos_free_space(Regs& r);
  void dos_exec(Regs& r);
  std::string child_tail(std::uint16_t child) const;
  std::vector<std::string> child_environment(std::uint16_t env_segment, bool has_report) const;
  std::string child_directory() const;
  std::uint16_t program_need(const std::filesystem::path& program) const;
  std::uint16_t run_child(const HostChildRequest& request, const std::string& report_path);
  void dos_terminate(Regs& r);
  void end_child(std::uint8_t code, bool resident, std::uint16_t keep_paragraphs);
  void write_child_psp(std::uint16_t child, std::uint16_t env, std::uint16_t block_end,
                       std::uint32_t param_block);
  void dos_memory_call(Regs& r);
  void set_handle_count(Regs& r);
  // The handle table of the current PSP: the entry of `handle`, if any.
  std::optional<std::uint32_t> handle_entry(std::uint16_t handle) const;
  int take_handle(int file);  // the handle, or a negative error code
  std::uint16_t release_file(int file);
  void bios_keyboard_interrupt(Regs& r);
  void video(Regs& r);
  void keyboard(Regs& r);
  void multiplex(Regs& r);
  void write_text(std::string_view text);
  std::vector<std::string> environment_strings(std::uint16_t env_seg) const;
  void fill_with_child_pattern(std::uint16_t segment, std::uint16_t paragraphs);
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
  int mode_sets_ = 0, eoi_count_ = 0, disk_flushes_ = 0;
  int keyboard_acks_ = 0, keys_to_bios_ = 0;
  bool ack_raised_ = false;
  std::uint16_t current_psp_ = 0;
  std::uint8_t dos_major_ = 5, dos_minor_ = 0;
  std::map<int, int> file_users_;  // open file -> handle table entries naming it
  bool in_exec_ = false;
  int running_programs_ = 0;  // programs the child started that have not ended
  bool child_ended_ = false;
  bool in_keyboard_interrupt_ = false;
  bool in_dos_call_observer_ = false;
  std::optional<ChildEnd> last_child_end_;
  bool keyboard_closed_ = false;
  bool terminal_lent_for_text_ = false;
  bool keep_failed_output_ = false;
  int child_directory_fd_ = -1;
  std::string dos_output_;
  std::vector<WildInterrupt> wild_;
  std::vector<HostChildRequest> children_;
};

}  // namespace tarsel::machine
