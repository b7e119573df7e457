/*
 * Turns host environment variables into a machine configuration, then runs the modelled PC's
 * interrupts, I/O ports and many of its DOS calls. An interrupt is read from the vector table and
 * followed by run_handler to a registered C++ handler or a short code form in memory; INT 21h goes
 * through dos() to dos_function(), which picks the helper. Arguments and results travel in Regs,
 * with carry and an error code in AX for most DOS failures. The handlers share the emulated
 * memory, the current PSP, the DTA and the port bytes. The constructor must lay out memory and
 * create the optional drivers before it installs the handlers, which depend on both.
 */
#include "platform/machine/machine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/host_unzip.h"
#include "platform/machine/child_report.h"
#include "platform/program_exit.h"
#include "util/dos_error_codes.h"

extern char** environ;

namespace tarsel::machine {

namespace dos_error = util::dos_error;

namespace fs = std::filesystem;

namespace {

// "major.minor" as the two numbers, or nullopt.
std::optional<std::pair<unsigned, unsigned>> version_from(const platform::EnvLookup& env, const char* name) {
  const auto v = env(name);
  if (!v || v->empty()) return std::nullopt;
  char* end = nullptr;
  const auto major = std::strtoul(v->c_str(), &end, 10);
  unsigned long minor = 0;
  if (end && *end == '.') {
    const char* from = end + 1;
    // Parsing restarts just after the dot, so the distance from `from` to `end` is the number of
    // characters read; that is how "3.2" (20) is told from "3.02" (2).
    minor = std::strtoul(from, &end, 10);
    // "3.2" is 3.20 in the BCD forms the drivers report; "3.30" stays.
    if (end == from + 1) minor *= 10;
  }
  // The whole text must have been used up: "5" gives 5.0 and "6.22" gives 6 and 22, while "6.22a"
  // is refused. The limit of 99 keeps both numbers within what bcd() can encode.
  if (!end || *end != 0 || major > 99 || minor > 99) return std::nullopt;
  return std::pair<unsigned, unsigned>{static_cast<unsigned>(major), static_cast<unsigned>(minor)};
}

// Puts each decimal digit in its own nibble: 30 becomes 3 * 16 + 0 = 30h. Valid for 0 to 99 only.
unsigned bcd(unsigned two_digits) { return (two_digits / 10) * 16 + two_digits % 10; }

std::uint32_t kilobytes_from(const platform::EnvLookup& env, const char* name) {
  const auto v = env(name);
  if (!v || v->empty()) return 0;
  char* end = nullptr;
  const auto n = std::strtoul(v->c_str(), &end, 10);
  // Text after the number makes the result 0, which leaves the driver out. Larger values are cut
  // to 65536 KB.
  return (end && *end == 0) ? static_cast<std::uint32_t>(std::min<unsigned long>(n, 64 * 1024)) : 0;
}

// The stand-in sits in the build tree's tools/command, or once installed in
// the program's private directory (../libexec/tarsel) or beside it.
std::optional<fs::path> find_command_processor(const platform::EnvLookup& env) {
  // Order is priority: the directory named in the environment comes first, then the places
  // relative to the running executable.
  std::vector<fs::path> candidates;
  if (auto dir = env("TARSEL_BINARY_DIR"))
    candidates.push_back(fs::path(*dir) / "tools/command/tarsel-command");
  std::error_code ec;
  // On Linux this link names the running executable, so the search does not depend on the working
  // directory. If it can't be read, only the environment's candidate remains.
  const auto self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(self.parent_path() / TARSEL_LIBEXEC_FROM_BIN / "tarsel-command");
    candidates.push_back(self.parent_path() / "tarsel-command");
    candidates.push_back(self.parent_path().parent_path() / "tools/command/tarsel-command");
    candidates.push_back(self.parent_path().parent_path().parent_path() / "tools/command/tarsel-command");
  }
  // The error_code overloads make a missing or unreadable candidate count as not found instead of
  // throwing. The path is made canonical because processor_name() knows a host path by its leading
  // '/'.
  for (const auto& c : candidates)
    if (fs::is_regular_file(c, ec)) return fs::weakly_canonical(c, ec);
  return std::nullopt;
}

// The longest program path the runner takes from COMSPEC.
constexpr std::size_t kMaxProcessorPath = 79;

// The DOS name of the command processor named by a host path (a DOS path
// stays as given). A program whose DOS path would be longer than the runner
// takes, as below a deep install prefix, or that lies on no drive, gets a
// drive letter of its own for its directory: "Y:\tarsel-command".
std::string processor_name(platform::Drives& drives, const std::string& host_or_dos) {
  if (host_or_dos.empty() || host_or_dos[0] != '/') return host_or_dos;
  // A path of exactly 79 characters still passes; from 80 on the directory gets its own drive
  // letter below.
  if (auto dos = drives.to_dos(host_or_dos); dos && dos->size() <= kMaxProcessorPath) return *dos;
  const fs::path program(host_or_dos);
  // The drive is a number counted from 0 for A, so 24 gives "Y:\". Only the program's directory is
  // mapped, which leaves just the file name after the root. With no free drive the host path is
  // returned unchanged.
  if (const auto drive = drives.map_free_drive(program.parent_path()))
    return std::string(1, static_cast<char>('A' + *drive)) + ":\\" + program.filename().string();
  return host_or_dos;
}

// Keys typed as characters carry no scan code; the few the prompts look at
// get the one the keyboard would give.
std::uint8_t scan_code_of(std::uint8_t ascii) {
  // Setting bit 5 folds upper case onto lower case: 'R' (52h) becomes 'r' (72h). Esc and Enter
  // would be altered by this too, so they are compared unfolded after the switch.
  switch (ascii | 0x20) {
    case 'r':
      return 0x13;
    case 'f':
      return 0x21;
    case 'y':
      return 0x15;
    case 'n':
      return 0x31;
    default:
      break;
  }
  if (ascii == 27) return 0x01;
  if (ascii == 13) return 0x1C;
  return 0;
}

}  // namespace

MachineConfig machine_config_from_host(const platform::EnvLookup& env, platform::Drives& drives) {
  MachineConfig config;
  bool has_comspec = false;
  // Entries are copied in the host's order, and only COMSPEC is rewritten, because the program
  // inside the model needs a DOS path there.
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    if (entry.rfind("COMSPEC=", 0) == 0) {
      has_comspec = true;
      // 8 is the length of "COMSPEC=", so only the value is converted.
      entry = "COMSPEC=" + processor_name(drives, entry.substr(8));
    }
    config.layout.environment.push_back(std::move(entry));
  }
  // The unpacking program is looked up here, where the search passes over
  // the catalogue directory (this process's working directory), and handed
  // to the command processor, which works in the work directory and does
  // not know the catalogue's.
  const auto named_unzip = env(platform::kUnzipVariable);
  // A non-empty value from the host wins over the search. If the search finds nothing, no entry is
  // added.
  if (!named_unzip || named_unzip->empty())
    if (auto unzip = platform::find_host_unzip(env))
      config.layout.environment.push_back(std::string(platform::kUnzipVariable) + "=" + unzip->string());
  if (!has_comspec) {
    if (auto stand_in = find_command_processor(env))
      config.layout.environment.push_back("COMSPEC=" + processor_name(drives, stand_in->string()));
  }
  // From here on, a missing or malformed version or status keeps the default in MachineConfig,
  // whereas a missing or malformed memory size gives 0 and so no driver.
  config.xms_kb = kilobytes_from(env, "TARSEL_XMS_KB");
  config.ems_kb = kilobytes_from(env, "TARSEL_EMS_KB");
  if (const auto v = version_from(env, "TARSEL_DOS_VERSION")) {
    config.dos_major = static_cast<std::uint8_t>(v->first);
    config.dos_minor = static_cast<std::uint8_t>(v->second);
  }
  // Major goes in the high byte and minor in the low byte, both BCD: "3.30" gives 0330h.
  if (const auto v = version_from(env, "TARSEL_XMS_VERSION"))
    config.xms_version = static_cast<std::uint16_t>(bcd(v->first) << 8 | bcd(v->second));
  // The EMS version has one nibble for each part, so a major of 10 or more is refused and only the
  // tens digit of the minor is kept: "3.2" is read as 3 and 20 and gives 32h.
  if (const auto v = version_from(env, "TARSEL_EMS_VERSION"); v && v->first < 10)
    config.ems_version = static_cast<std::uint8_t>(v->first << 4 | (v->second / 10));
  if (const auto v = env("TARSEL_EMS_STATUS"); v && !v->empty()) {
    char* end = nullptr;
    // Base 0 accepts decimal, hexadecimal and octal, so "0x84" and "132" mean the same. A value
    // above FFh is ignored because the status is a single byte.
    const auto n = std::strtoul(v->c_str(), &end, 0);
    if (end && *end == 0 && n <= 0xFF) config.ems_status = static_cast<std::uint8_t>(n);
  }
  return config;
}

// The drives are kept by reference and must outlive the machine.
Machine::Machine(MachineConfig config, platform::Drives& drives)
    : config_(std::move(config)), drives_(drives), files_(drives) {
  // The layout comes first: the PSP segment it yields is the base for the DTA, the segment
  // registers and vector 22h.
  layout_ = lay_out(mem_, config_.layout);
  current_psp_ = layout_.psp;
  dos_major_ = config_.dos_major;
  dos_minor_ = config_.dos_minor;
  dta_ = {psp::kTail, layout_.psp};  // DOS's default DTA: the PSP's tail area
  // The application's data and stack segments lie in its program block.
  cpu_.ds = static_cast<std::uint16_t>(layout_.psp + 0x10 + 0x0100);
  // The 10h paragraphs skip the 256-byte PSP. With the PSP at 1000h, DS is 1110h and SS is 1210h,
  // so the stack segment starts 4 KB above the data segment.
  cpu_.ss = static_cast<std::uint16_t>(layout_.psp + 0x10 + 0x0200);
  cpu_.sp = 0xFFF0;
  pic_mask_ = config_.pic_mask;
  // A size of 0 leaves the pointer null, and install_rom_handlers() and multiplex() take that to
  // mean that the driver is absent.
  if (config_.xms_kb) xms_ = std::make_unique<XmsDriver>(config_.xms_kb, config_.xms_version, mem_, faults_);
  if (config_.ems_kb)
    ems_ =
        std::make_unique<EmsManager>(config_.ems_kb, config_.ems_version, config_.ems_status, mem_, faults_);
  text_sink_ = [](std::string_view text) {
    std::size_t done = 0;
    // write() may take only part of the text, so the rest is offered again. On an error or a zero
    // count the remainder is dropped rather than retried for ever.
    while (done < text.size()) {
      const auto n = ::write(1, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  };
  install_rom_handlers();
}

// Gives each of the 256 vectors its own 16-byte slot in the ROM segment, INT 21h at offset 210h
// for instance. The IRET in each slot makes an interrupt without a handler of its own return
// quietly instead of counting as wild.
void Machine::install_rom_handlers() {
  for (int n = 0; n < 256; ++n) {
    const auto at = rom_handler(static_cast<std::uint8_t>(n));
    mem_.set_byte(at.linear(), 0xCF);  // IRET
    set_vector(static_cast<std::uint8_t>(n), at);
  }
  // These share their address with the IRET written above. run_handler() looks for a registered
  // handler before it reads memory, so the handler wins.
  set_native(rom_handler(0x09), [this](Regs& r) { bios_keyboard_interrupt(r); });
  set_native(rom_handler(0x10), [this](Regs& r) { video(r); });
  set_native(rom_handler(0x16), [this](Regs& r) { keyboard(r); });
  set_native(rom_handler(0x21), [this](Regs& r) { dos(r); });
  set_native(rom_handler(0x2F), [this](Regs& r) { multiplex(r); });
  // Must follow the loop, which has just pointed vector 22h at its ROM slot. The value is the
  // terminate address stored in the program's own PSP.
  set_vector(0x22, mem_.far_ptr(linear(layout_.psp, psp::kTerminateAddress)));
  mem_.set_byte(FarPtr{0x0100, addr::kRootPsp}.linear(), 0xCF);
  // The same address, offset 0 of this segment, is what multiplex() hands out for AX=4310h; the
  // two must stay in step.
  if (xms_) set_native(FarPtr{0, addr::kXmsSegment}, [this](Regs& r) { xms_->call(r); });
  if (ems_) {
    // Programs detect expanded memory by looking for this name at offset 0Ah of the segment that
    // vector 67h points to, so the entry point has to lie in the same segment as the name.
    mem_.write_text(linear(addr::kEmsSegment, 0x0A), "EMMXXXX0");
    const FarPtr entry{addr::kEmsEntryOffset, addr::kEmsSegment};
    set_native(entry, [this](Regs& r) { ems_->call(r); });
    set_vector(0x67, entry);
  }
}

void Machine::interrupt(std::uint8_t n, Regs& r) { run_handler(vector(n), n, r); }

// Follows code from `at` until it returns. Each far jump uses up one of the 8 rounds, so a ring of
// jumps ends as a wild interrupt instead of looping for ever.
void Machine::run_handler(FarPtr at, std::uint8_t n, Regs& r) {
  for (int hops = 0; hops < 8; ++hops) {
    // The lookup is by linear address, so different segment:offset pairs for the same byte reach
    // the same handler.
    if (auto it = natives_.find(at.linear()); it != natives_.end()) {
      auto handler = it->second;  // the handler may replace itself
      handler(r);
      return;
    }
    const auto op = mem_.byte(at);
    if (op == 0xCF) return;
    // MOV AL,n then IRET: the bytes B0 03 CF return with AL = 3 and leave the other registers
    // alone.
    if (op == 0xB0 && mem_.byte(at.linear() + 2) == 0xCF) {
      r.set_al(mem_.byte(at.linear() + 1));
      return;
    }
    if (op != 0xEA) break;
    // The operand of the far jump is stored like a vector, offset first and then segment, so the
    // same reader serves both.
    at = mem_.far_ptr(at.linear() + 1);
  }
  // Records the address where following stopped, which after a far jump is no longer the one in
  // the vector table.
  wild_.push_back({n, at});
}

// A far call has no interrupt number, so a wild target reached this way is listed under vector 0.
void Machine::far_call(FarPtr at, Regs& r) { run_handler(at, 0, r); }

std::uint8_t Machine::in(std::uint16_t port) const {
  switch (port) {
    case 0x21:
      return pic_mask_;
    case 0x60:
      return port60_;
    case 0x61:
      return port61_;
    default:
      return 0xFF;
  }
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x20:
      // 20h is the non-specific end-of-interrupt command; other values written to this port are
      // not counted.
      if (value == 0x20) ++eoi_count_;
      return;
    case 0x21:
      pic_mask_ = value;
      return;
    case 0x61:
      // Bit 7 raised and dropped again acknowledges the key to the
      // keyboard controller, which then takes the next one.
      if ((value & 0x80) && !(port61_ & 0x80)) ack_raised_ = true;
      // Only the falling edge after a rise counts: writing 80h and then 00h is one
      // acknowledgement, and writing 80h twice before the 00h is still one.
      if (!(value & 0x80) && ack_raised_) {
        ack_raised_ = false;
        ++keyboard_acks_;
      }
      // Stored last, because the test for a rising bit 7 needs the previous value.
      port61_ = value;
      return;
    default:
      return;
  }
}

void Machine::press_key(std::uint8_t scan, std::uint8_t shift_flags) {
  // The flags in force are saved and put back afterwards, so the simulated key leaves no shift
  // state behind. The scan code does stay at port 60h.
  const auto held = this->shift_flags();
  set_shift_flags(shift_flags);
  port60_ = scan;
  Regs r;
  // Marks the time INT 09h runs, so that a program end raised by an abort key's handler can be
  // told from an ordinary one.
  in_keyboard_interrupt_ = true;
  interrupt(0x09, r);
  in_keyboard_interrupt_ = false;
  set_shift_flags(held);
}

// The BIOS takes the key into its buffer and ends the interrupt.
void Machine::bios_keyboard_interrupt(Regs&) {
  // Bit 7 marks a key release: 1Eh is counted, its release code 9Eh is not. The end of interrupt
  // below is sent either way.
  if (port60_ != 0 && !(port60_ & 0x80)) ++keys_to_bios_;
  out(0x20, 0x20);
}

void Machine::write_text(std::string_view text) {
  dos_output_ += text;
  // The terminal is suspended once, at the first text, and stays lent for later text until
  // take_back_terminal() resumes it.
  if (terminal_ && !terminal_lent_for_text_) {
    terminal_->suspend();
    terminal_lent_for_text_ = true;
  }
  if (text_sink_) text_sink_(text);
}

void Machine::take_back_terminal() {
  if (terminal_ && terminal_lent_for_text_) terminal_->resume();
  terminal_lent_for_text_ = false;
}

void Machine::dos(Regs& r) {
  dos_function(r);
  // The observer receives the machine and may make DOS calls itself; the flag keeps those from
  // calling it again without end.
  if (!faults_.after_each_dos_call || in_dos_call_observer_) return;
  in_dos_call_observer_ = true;
  faults_.after_each_dos_call(*this);
  in_dos_call_observer_ = false;
}

void Machine::dos_function(Regs& r) {
  // Success is the default, so helpers set carry only when they fail. A function not listed below
  // ends with carry set and AX = 1, invalid function.
  r.carry = false;
  switch (r.ah()) {
    case 0x09:
      return dos_print_string(r);
    case 0x0D:
      ++disk_flushes_;
      return;
    case 0x0E:
      drives_.select_drive(r.dl());
      r.set_al(26);
      return;
    case 0x19:
      r.set_al(static_cast<std::uint8_t>(drives_.current_drive()));
      return;
    case 0x1A:
      dta_ = {r.dx, r.ds};
      return;
    case 0x2C:
      return dos_get_time(r);
    case 0x2F:
      r.es = dta_.seg;
      r.bx = dta_.off;
      return;
    case 0x30:
      // Both parts are plain binary here, not BCD: version 3.30 returns AL = 3 and AH = 1Eh.
      r.set_al(dos_major_);
      r.set_ah(dos_minor_);
      return;
    case 0x34:
      r.es = addr::kDosSegment;
      r.bx = addr::kInDosOffset;
      return;
    case 0x25:
      set_vector(r.al(), {r.dx, r.ds});
      return;
    case 0x35: {
      const auto v = vector(r.al());
      r.es = v.seg;
      r.bx = v.off;
      return;
    }
    case 0x36:
      return dos_free_space(r);
    case 0x3B:
      if (drives_.change_directory(mem_.asciiz(linear(r.ds, r.dx), 128)) != 0) {
        r.carry = true;
        // DOS error 3, path not found, stands for whatever reason the change of directory failed.
        r.ax = 3;
      }
      return;
    case 0x47:
      return dos_current_directory(r);
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x41:
      return dos_files_call(r);
    case 0x48:
    case 0x49:
    case 0x4A:
      return dos_memory_call(r);
    case 0x4B:
      return dos_exec(r);
    case 0x50:
      // File handles are looked up in the current PSP's table, so this call also changes which
      // files a handle number means.
      current_psp_ = r.bx;
      return;
    case 0x67:
      return set_handle_count(r);
    case 0x31:
    case 0x4C:
      return dos_terminate(r);
    case 0x4E:
      return dos_find_first(r);
    case 0x51:
    case 0x62:
      r.bx = current_psp_;
      return;
    default:
      r.carry = true;
      r.ax = 1;
  }
}

// Function 09h: the text at DS:DX up to its '$', at most 4096 characters.
void Machine::dos_print_string(Regs& r) {
  std::string text;
  // The address is linear, so text that runs past offset FFFFh continues into the following bytes
  // instead of wrapping round to the start of the segment.
  for (std::uint32_t at = linear(r.ds, r.dx); text.size() < 4096; ++at) {
    const char c = static_cast<char>(mem_.byte(at));
    if (c == '$') break;
    text += c;
  }
  write_text(text);
}

// Function 2Ch: the time of day, from the test's clock when it sets one.
void Machine::dos_get_time(Regs& r) {
  ClockTime t;
  if (faults_.clock) {
    t = faults_.clock();
  } else {
    const auto now = std::chrono::system_clock::now();
    const auto tt = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // Supplies only the fraction of a second, which the tm structure lacks: 987 ms gives 98
    // hundredths.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    t = {static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min),
         static_cast<std::uint8_t>(tm.tm_sec), static_cast<std::uint8_t>((ms % 1000) / 10)};
  }
  r.set_ch(t.hours);
  r.set_cl(t.minutes);
  r.set_dh(t.seconds);
  r.set_dl(t.hundredths);
}

// Function 47h: the current directory of drive DL (0 the current one) into
// DS:SI, at most 63 characters and a terminating zero.
void Machine::dos_current_directory(Regs& r) {
  // DL counts from 1 for A, the drives object from 0, with -1 for the current drive: DL = 3
  // becomes 2, drive C.
  const int drive = r.dl() == 0 ? -1 : r.dl() - 1;
  if (drive >= 0 && !drives_.drive_exists(drive)) {
    r.carry = true;
    r.ax = 0x0F;
    return;
  }
  auto dir = drives_.current_directory(drive).substr(0, 63);
  mem_.write_text(linear(r.ds, r.si), dir);
  mem_.set_byte(linear(r.ds, r.si) + static_cast<std::uint32_t>(dir.size()), 0);
}

// A handle is resolved in two steps: it selects a byte in the PSP's handle table, and that byte is
// the number of the open file in files_. Negative results from files_ and take_handle() are DOS
// error codes with the sign reversed.
void Machine::dos_files_call(Regs& r) {
  const auto path = [&] { return mem_.asciiz(linear(r.ds, r.dx), 160); };
  auto fail = [&](int code) {
    r.carry = true;
    r.ax = static_cast<std::uint16_t>(code);
  };
  // The open file a handle of the current PSP names, or -1.
  const auto file_of = [&](std::uint16_t handle) {
    const auto entry = handle_entry(handle);
    // FFh marks an unused table entry, so a closed handle is refused just like one beyond the
    // table.
    if (!entry || mem_.byte(*entry) == 0xFF) return -1;
    return static_cast<int>(mem_.byte(*entry));
  };
  switch (r.ah()) {
    case 0x3C:
    case 0x3D: {
      // A positive count fails that many creates and then lets them through; a negative count is
      // never reduced and fails them for good. Opening an existing file with 3Dh is not affected.
      if (r.ah() == 0x3C && faults_.create_error && faults_.failing_creates != 0) {
        if (faults_.failing_creates > 0) --faults_.failing_creates;
        return fail(faults_.create_error);
      }
      const int file = r.ah() == 0x3C ? files_.create(path()) : files_.open(path(), r.al());
      if (file < 0) return fail(-file);
      const int h = take_handle(file);
      if (h < 0) return fail(-h);
      r.ax = static_cast<std::uint16_t>(h);
      return;
    }
    case 0x3E: {
      const int file = file_of(r.bx);
      if (file < 0) return fail(dos_error::kInvalidHandle);
      // The table entry is freed before the file is released, so the handle is gone even when an
      // error is reported below.
      mem_.set_byte(*handle_entry(r.bx), 0xFF);
      if (const auto rc = release_file(file)) return fail(rc);
      // This simulated failure comes after the release: the caller sees an error although the file
      // has been let go.
      if (faults_.file_close_fails) return fail(dos_error::kAccessDenied);
      return;
    }
    case 0x3F: {
      const int file = file_of(r.bx);
      if (file < 0) return fail(dos_error::kInvalidHandle);
      // Tested before the read, so a simulated failure leaves the caller's buffer untouched.
      if (Faults::fires(faults_.file_reads_before_failure)) return fail(dos_error::kAccessDenied);
      std::vector<std::uint8_t> buf(r.cx);
      const long n = files_.read(file, buf.data(), buf.size());
      if (n < 0) return fail(static_cast<int>(-n));
      // Cut to the bytes really read, so that a short read at the end of a file doesn't overwrite
      // the rest of the caller's buffer with zeros.
      buf.resize(static_cast<std::size_t>(n));
      mem_.write(linear(r.ds, r.dx), buf);
      r.ax = static_cast<std::uint16_t>(n);
      return;
    }
    case 0x40: {
      const int file = file_of(r.bx);
      if (file < 0) return fail(dos_error::kInvalidHandle);
      if (Faults::fires(faults_.file_writes_before_failure)) return fail(dos_error::kAccessDenied);
      std::vector<std::uint8_t> buf(r.cx);
      mem_.read(linear(r.ds, r.dx), buf);
      const long n = files_.write(file, buf.data(), buf.size());
      if (n < 0) return fail(static_cast<int>(-n));
      // A short write is not an error: carry stays clear, and the caller has to compare AX with
      // the count it asked for.
      r.ax = static_cast<std::uint16_t>(n);
      return;
    }
    case 0x41: {
      const auto rc = files_.remove(path());
      if (rc) return fail(rc);
      return;
    }
    default:
      return fail(1);
  }
}

void Machine::dos_find_first(Regs& r) {
  const auto found = files_.find_first(mem_.asciiz(linear(r.ds, r.dx), 160), r.cl());
  if (const auto* code = std::get_if<std::uint16_t>(&found)) {
    r.carry = true;
    r.ax = *code;
    return;
  }
  const auto& e = std::get<FoundEntry>(found);
  const auto dta = dta_.linear();
  // The offsets are those of the DOS find record: attribute at 15h, time at 16h, date at 18h, size
  // at 1Ah and name at 1Eh. Time and date are given as zero.
  mem_.set_byte(dta + 0x15, e.attribute);
  mem_.set_word(dta + 0x16, 0);
  mem_.set_word(dta + 0x18, 0);
  mem_.set_word(dta + 0x1A, static_cast<std::uint16_t>(e.size));
  // The size is split into two words: 70000 bytes (11170h) give 1170h at 1Ah and 1 at 1Ch.
  mem_.set_word(dta + 0x1C, static_cast<std::uint16_t>(e.size >> 16));
  const auto name = e.name.substr(0, 12);
  // Clearing all 13 bytes first supplies the terminating zero for a name of up to 12 characters,
  // the length of an 8.3 name.
  mem_.fill(dta + 0x1E, 13, 0);
  mem_.write_text(dta + 0x1E, name);
  r.ax = 0;
}

void Machine::dos_free_space(Regs& r) {
  const auto space = files_.free_space(r.dl(), config_.disk);
  if (!space) {
    // This function reports a bad drive through AX = FFFFh, not through carry.
    r.ax = 0xFFFF;
    return;
  }
  r.ax = space->sectors_per_cluster;
  r.bx = faults_.free_clusters ? *faults_.free_clusters : space->free_clusters;
  r.cx = space->bytes_per_sector;
  r.dx = space->total_clusters;
}

std::vector<std::string> Machine::environment_strings(std::uint16_t env_seg) const {
  std::vector<std::string> out;
  std::uint32_t at = linear(env_seg);
  // An environment block ends with an empty string; the 32 KB limit stops the walk when damaged
  // memory holds no such end.
  const std::uint32_t end = at + 32 * 1024;
  while (at < end && mem_.byte(at) != 0) {
    auto s = mem_.asciiz(at, end - at);
    at += static_cast<std::uint32_t>(s.size()) + 1;
    out.push_back(std::move(s));
  }
  return out;
}

// Timer ticks, a key, the serial ports (when the controller lets them
// through), Ctrl-Break, Ctrl-C, a critical error and the vectors a test
// names, all while the child runs.
void Machine::simulate_hardware_interrupts() {
  // Each interrupt gets fresh registers, so nothing one handler leaves in them reaches the next.
  for (const auto n : faults_.interrupts_during_child) {
    Regs r;
    interrupt(n, r);
  }
  for (std::uint8_t n : {0x08, 0x1C}) {
    Regs r;
    interrupt(n, r);
  }
  press_key(0x1E, 0);  // A
  for (std::uint8_t n : {0x1B, 0x23, 0x24}) {
    Regs r;
    interrupt(n, r);
  }
  // A set mask bit blocks its line: bit 3 is IRQ 3 (INT 0Bh) and bit 4 is IRQ 4 (INT 0Ch). The
  // mask is read at this point, so a change made by one of the handlers above counts.
  if (!(pic_mask_ & 0x08)) {
    Regs r;
    interrupt(0x0B, r);
  }
  if (!(pic_mask_ & 0x10)) {
    Regs r;
    interrupt(0x0C, r);
  }
}

void Machine::video(Regs& r) {
  switch (r.ah()) {
    case 0x00:
      // Bit 7 of the mode only asks the BIOS to keep the screen contents, so 83h is stored as mode
      // 3.
      video_mode_ = r.al() & 0x7F;
      video_cols_ = video_mode_ <= 1 ? 40 : 80;
      ++mode_sets_;
      return;
    case 0x01:
      cursor_shape_ = r.cx;
      return;
    case 0x02:
      cursor_pos_ = r.dx;
      return;
    case 0x03:
      r.dx = cursor_pos_;
      r.cx = cursor_shape_;
      return;
    case 0x0F:
      r.set_al(video_mode_);
      r.set_ah(video_cols_);
      r.set_bh(video_page_);
      return;
    default:
      return;
  }
}

// Function 00h waits for a key. When the terminal has no more keys (a closed
// input, or a test script at its end) the call gives Esc and marks the
// keyboard closed, so that no prompt waits for ever.
void Machine::keyboard(Regs& r) {
  // 10h is the extended-keyboard form of the same read. Other functions return with the registers
  // unchanged.
  if (r.ah() != 0x00 && r.ah() != 0x10) return;
  std::optional<platform::KeyStroke> key;
  if (terminal_) key = terminal_->read_key(-1);
  if (!key) {
    keyboard_closed_ = true;
    // Scan code 01h with ASCII 1Bh, the pair Esc gives. Without a terminal this is the immediate
    // answer.
    r.ax = 0x011B;
    return;
  }
  // A scan code from the terminal takes precedence; otherwise it is derived from the character, so
  // a typed 'y' returns AX = 1579h.
  r.set_ah(key->scan ? key->scan : scan_code_of(key->ascii));
  r.set_al(key->ascii);
}

void Machine::multiplex(Regs& r) {
  if (r.ax == 0x4300) {
    // AL = 80h means that an XMS driver is installed. Without one AL keeps the 00h it came in
    // with, which callers read as absent.
    if (xms_) r.set_al(0x80);
    return;
  }
  if (r.ax == 0x4310 && xms_) {
    r.es = addr::kXmsSegment;
    r.bx = 0;
  }
}

}  // namespace tarsel::machine
