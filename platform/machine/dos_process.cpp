// The process side of the model's DOS: EXEC (function 4Bh) with the
// child's blocks taken from the memory chain and its PSP written, the
// child's end (4Ch, 31h), handle tables, and the memory functions.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/machine/child_report.h"
#include "platform/machine/dos_memory.h"
#include "platform/machine/machine.h"
#include "platform/program_exit.h"
#include "util/dos_error_codes.h"

namespace tarsel::machine {

namespace dos_error = util::dos_error;

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kStandardTable = 20;
constexpr std::uint8_t kCtrlAlt = 0x0C;
constexpr std::uint8_t kInsScan = 0x52;

// The host arguments of a child's command tail: "/c" and the command when
// the tail starts with "/c ", else the whole tail, if any.
std::vector<std::string> child_arguments(const std::string& tail) {
  if (tail.size() >= 3 && tail[0] == '/' && (tail[1] == 'c' || tail[1] == 'C') && tail[2] == ' ')
    return {"/c", tail.substr(3)};
  if (!tail.empty()) return {tail};
  return {};
}

std::uint16_t paragraphs_for(std::size_t bytes) { return static_cast<std::uint16_t>((bytes + 15) / 16); }

// The strings of an environment block with their terminating NUL, then the
// count word and the program's path as DOS 3.0 and later add them.
std::vector<std::uint8_t> environment_copy(const Memory& mem, std::uint16_t from, const std::string& program,
                                           std::uint8_t dos_major) {
  std::vector<std::uint8_t> out;
  const std::uint32_t start = linear(from);
  for (std::uint32_t i = 0; i < 32 * 1024; ++i) {
    out.push_back(mem.byte(start + i));
    if (out.size() >= 2 && out[out.size() - 1] == 0 && out[out.size() - 2] == 0) break;
    if (out.size() == 1 && out[0] == 0) {
      out.push_back(0);
      break;
    }
  }
  if (dos_major >= 3) {
    out.push_back(1);
    out.push_back(0);
    out.insert(out.end(), program.begin(), program.end());
    out.push_back(0);
  }
  return out;
}

}  // namespace

// The PSP, the program's image as a .COM file is loaded (its file, at most
// one 64 KB segment) and what the program asks for beyond them.
std::uint16_t Machine::program_need(const fs::path& program) const {
  std::error_code ec;
  const auto bytes = fs::file_size(program, ec);
  const auto image = paragraphs_for(ec ? 0 : std::min<std::uintmax_t>(bytes, 0xFF00));
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(0x10u + image + config_.child_paragraphs, 0xFFFF));
}

std::optional<std::uint32_t> Machine::handle_entry(std::uint16_t handle) const {
  const auto at = linear(current_psp_);
  if (handle >= mem_.word(at + psp::kHandleCount)) return std::nullopt;
  return mem_.far_ptr(at + psp::kHandlePointer).linear() + handle;
}

int Machine::take_handle(int file) {
  const auto count = mem_.word(linear(current_psp_, psp::kHandleCount));
  for (std::uint16_t h = 0; h < count; ++h) {
    const auto entry = *handle_entry(h);
    if (mem_.byte(entry) != 0xFF) continue;
    mem_.set_byte(entry, static_cast<std::uint8_t>(file));
    ++file_users_[file];
    return h;
  }
  files_.close(file);
  return -4;
}

std::uint16_t Machine::release_file(int file) {
  auto it = file_users_.find(file);
  if (it == file_users_.end()) return 0;  // a device of the start-up handles
  if (--it->second > 0) return 0;
  file_users_.erase(it);
  return files_.close(file);
}

// Function 67h: the current PSP's handle table made `BX` entries long, in a
// block of its own beyond 20.
void Machine::set_handle_count(Regs& r) {
  const auto at = linear(current_psp_);
  const auto count = mem_.word(at + psp::kHandleCount);
  const auto table = mem_.far_ptr(at + psp::kHandlePointer).linear();
  FarPtr new_table{psp::kHandleTable, current_psp_};
  const std::uint16_t wanted = std::max<std::uint16_t>(r.bx, kStandardTable);
  if (wanted > kStandardTable) {
    const auto block = allocate_first_fit(mem_, paragraphs_for(wanted), current_psp_);
    if (block.error) {
      r.carry = true;
      r.ax = block.error;
      return;
    }
    new_table = {0, block.segment};
  }
  std::vector<std::uint8_t> entries(wanted, 0xFF);
  for (std::uint16_t i = 0; i < std::min(count, wanted); ++i) entries[i] = mem_.byte(table + i);
  mem_.write(new_table.linear(), entries);
  mem_.set_word(at + psp::kHandleCount, wanted);
  mem_.set_far_ptr(at + psp::kHandlePointer, new_table);
}

void Machine::dos_memory_call(Regs& r) {
  auto fail = [&](std::uint16_t code) {
    r.carry = true;
    r.ax = code;
  };
  switch (r.ah()) {
    case 0x48: {
      const auto block = allocate_first_fit(mem_, r.bx, current_psp_);
      if (block.error) {
        r.bx = block.largest;
        return fail(block.error);
      }
      r.ax = block.segment;
      return;
    }
    case 0x49: {
      const auto mcb_seg = static_cast<std::uint16_t>(r.es - 1);
      if (const auto error = check_allocated_block(mem_, mcb_seg)) return fail(error);
      const auto mcb = read_mcb(mem_, mcb_seg);
      write_mcb(mem_, mcb_seg, {mcb.signature, 0, mcb.size});
      return;
    }
    default: {
      const auto mcb_seg = static_cast<std::uint16_t>(r.es - 1);
      if (const auto error = check_allocated_block(mem_, mcb_seg)) return fail(error);
      const auto mcb = read_mcb(mem_, mcb_seg);
      if (r.bx > mcb.size) {
        r.bx = mcb.size;
        return fail(kNoMemory);
      }
      shrink_block(mem_, r.es, r.bx);
    }
  }
}

// The child's PSP: its end of memory, the terminate, Ctrl-C and
// critical-error addresses it returns through, its parent, a copy of the
// parent's handle table (each open file gains a user), its environment, its
// own stack at 2Eh, the two FCBs and the tail from the parameter block.
void Machine::write_child_psp(std::uint16_t child, std::uint16_t env, std::uint16_t block_end,
                              std::uint32_t param_block) {
  const auto at = linear(child);
  const auto parent = linear(current_psp_);
  mem_.fill(at, 0x100, 0);
  mem_.set_byte(at, 0xCD);
  mem_.set_byte(at + 1, 0x20);
  mem_.set_word(at + 2, block_end);
  mem_.set_far_ptr(at + psp::kTerminateAddress, vector(0x22));
  mem_.set_far_ptr(at + 0x0E, vector(0x23));
  mem_.set_far_ptr(at + 0x12, vector(0x24));
  mem_.set_word(at + psp::kParent, current_psp_);
  const auto parent_count = mem_.word(parent + psp::kHandleCount);
  const auto parent_table = mem_.far_ptr(parent + psp::kHandlePointer).linear();
  for (std::uint16_t h = 0; h < kStandardTable; ++h) {
    const auto entry = h < parent_count ? mem_.byte(parent_table + h) : std::uint8_t{0xFF};
    mem_.set_byte(at + psp::kHandleTable + h, entry);
    if (auto it = file_users_.find(entry); entry != 0xFF && it != file_users_.end()) ++it->second;
  }
  mem_.set_word(at + psp::kEnvironment, env);
  mem_.set_far_ptr(at + psp::kStackSave, FarPtr{0xFFFE, child});
  mem_.set_word(at + psp::kHandleCount, kStandardTable);
  mem_.set_far_ptr(at + psp::kHandlePointer, FarPtr{psp::kHandleTable, child});
  mem_.move(at + psp::kFcb1, mem_.far_ptr(param_block + 6).linear(), 16);
  mem_.move(at + psp::kFcb2, mem_.far_ptr(param_block + 10).linear(), 20);
  mem_.move(at + psp::kTail, mem_.far_ptr(param_block + 2).linear(), 128);
}

void Machine::fill_with_child_pattern(std::uint16_t segment, std::uint16_t paragraphs) {
  const auto first = linear(segment);
  for (std::uint32_t i = 0; i < paragraphs * 16u; ++i)
    mem_.set_byte(first + i, child_pattern_byte(first + i));
}

// The command tail in the child's PSP, at most 126 characters.
std::string Machine::child_tail(std::uint16_t child) const {
  const auto tail_at = linear(child, psp::kTail);
  const std::uint8_t count = std::min<std::uint8_t>(mem_.byte(tail_at), 126);
  std::string tail;
  for (std::uint32_t i = 0; i < count; ++i) tail += static_cast<char>(mem_.byte(tail_at + 1 + i));
  return tail;
}

// The child's host environment: its DOS environment without the model's
// own variables, then those variables as the child is to see them (the
// report's path empty when there is no report).
std::vector<std::string> Machine::child_environment(std::uint16_t env_segment, bool has_report) const {
  std::vector<std::string> environment;
  for (auto& s : environment_strings(env_segment)) {
    if (s.rfind(std::string(kReportVariable) + "=", 0) == 0 ||
        s.rfind(std::string(kDrivesVariable) + "=", 0) == 0 ||
        (drives_.faults().any() && s.rfind(std::string(platform::kFailWritesVariable) + "=", 0) == 0))
      continue;
    environment.push_back(std::move(s));
  }
  environment.push_back(std::string(kReportVariable) + "=" + (has_report ? kChildReportPath : ""));
  environment.push_back(std::string(kDrivesVariable) + "=" + drives_.to_environment_value());
  if (drives_.faults().any())
    environment.push_back(std::string(platform::kFailWritesVariable) + "=" +
                          drives_.faults().to_environment_value());
  return environment;
}

// The host directory of the current drive's current directory, or empty.
std::string Machine::child_directory() const {
  if (auto cwd =
          drives_.resolve_existing(std::string(1, static_cast<char>('A' + drives_.current_drive())) + ":."))
    return cwd->string();
  return {};
}

void Machine::dos_exec(Regs& r) {
  auto fail = [&](std::uint16_t code) {
    r.carry = true;
    r.ax = code;
  };
  if (r.al() != 0) return fail(1);
  const auto name = mem_.asciiz(linear(r.ds, r.dx), 128);
  const auto block = linear(r.es, r.bx);
  if (faults_.exec_error) return fail(faults_.exec_error);
  const auto host = drives_.resolve_existing(name);
  if (!host) return fail(dos_error::kFileNotFound);
  std::error_code ec;
  if (fs::is_directory(*host, ec)) return fail(dos_error::kAccessDenied);

  const auto tail_from = mem_.far_ptr(block + 2).linear();
  const auto tail_count = mem_.byte(tail_from);
  if (tail_count > 126 || mem_.byte(tail_from + 1 + tail_count) != 0x0D) return fail(11);

  const auto parent = current_psp_;
  std::uint16_t env_from = mem_.word(block);
  if (env_from == 0) env_from = mem_.word(linear(parent, psp::kEnvironment));
  const auto env_bytes = environment_copy(mem_, env_from, name, dos_major_);
  const auto env = allocate_first_fit(mem_, paragraphs_for(env_bytes.size()), parent);
  if (env.error) return fail(env.error);
  const auto program = allocate_largest(mem_, program_need(*host), parent);
  if (program.error) {
    write_mcb(mem_, static_cast<std::uint16_t>(env.segment - 1),
              {read_mcb(mem_, static_cast<std::uint16_t>(env.segment - 1)).signature, 0, env.size});
    return fail(program.error);
  }
  const auto child = program.segment;
  for (const auto seg : {env.segment, program.segment}) {
    auto mcb = read_mcb(mem_, static_cast<std::uint16_t>(seg - 1));
    mcb.owner = child;
    write_mcb(mem_, static_cast<std::uint16_t>(seg - 1), mcb);
  }
  mem_.fill(linear(env.segment), env.size * 16u, 0);
  mem_.write(linear(env.segment), env_bytes);
  write_child_psp(child, env.segment, static_cast<std::uint16_t>(program.segment + program.size), block);
  // DOS keeps the caller's stack in the caller's PSP for the way back.
  mem_.set_far_ptr(linear(parent, psp::kStackSave), FarPtr{cpu_.sp, cpu_.ss});

  HostChildRequest request;
  request.program = host->string();
  request.arguments = child_arguments(child_tail(child));
  // The report lives in memory only: nothing is created where others
  // could see when a child starts.
  const int report_fd = ::memfd_create("tarsel-child-report", MFD_CLOEXEC);
  const std::string report_path = report_fd >= 0 ? "/proc/self/fd/" + std::to_string(report_fd) : "";
  request.report_fd = report_fd;
  request.environment = child_environment(env.segment, report_fd >= 0);
  request.directory = child_directory();
  request.directory_fd = child_directory_fd_;
  children_.push_back(request);

  current_psp_ = child;
  const auto parent_dta = dta_;
  dta_ = {psp::kTail, child};
  cpu_ = {child, 0xFFFE, child};
  fill_with_child_pattern(static_cast<std::uint16_t>(child + 0x10),
                          static_cast<std::uint16_t>(program.size - 0x10));
  const auto spawn_error = run_child(request, report_path);
  if (report_fd >= 0) ::close(report_fd);
  if (spawn_error) {
    free_blocks_of(mem_, child);
    current_psp_ = parent;
    dta_ = parent_dta;
    return fail(spawn_error);
  }
  // Under DOS 3.0 and later the caller's stack comes back from its PSP;
  // DOS 2 leaves the child's. No other register is kept.
  if (dos_major_ >= 3) {
    const auto stack = mem_.far_ptr(linear(parent, psp::kStackSave));
    cpu_.ss = stack.seg;
    cpu_.sp = stack.off;
  }
  cpu_.ds = child;
  r.carry = false;
  r.ax = 0;
  r.ds = r.es = child;
}

// Runs the host process, then plays out in the model what happened while it
// ran: the test's own child, interrupts, the ends of the programs it ran,
// the abort key when the terminal's interrupt key ended it, and its own
// end. Returns the DOS error of a failed start, else 0.
std::uint16_t Machine::run_child(const HostChildRequest& request, const std::string& report_path) {
  in_exec_ = true;
  child_ended_ = false;
  last_child_end_.reset();
  if (terminal_) terminal_->suspend();
  const auto result = run_host_child(request);
  if (terminal_ && keep_failed_output_ && !result.spawn_error && result.exit_code != 0)
    terminal_->hold_until_key();
  if (terminal_) terminal_->resume();
  const auto report = report_path.empty() ? ChildReport{} : read_child_report(report_path);
  if (result.spawn_error) {
    in_exec_ = false;
    return result.spawn_error == ENOEXEC  ? 11
           : result.spawn_error == ENOENT ? dos_error::kFileNotFound
           : result.spawn_error == ENOMEM ? 8
                                          : dos_error::kAccessDenied;
  }
  running_programs_ = 0;
  if (faults_.during_child) faults_.during_child(*this);
  if (!child_ended_) simulate_hardware_interrupts();
  for (int code : report.inner_exit_codes) {
    start_program();
    Regs end;
    end.ax = static_cast<std::uint16_t>(0x4C00 | (code & 0xFF));
    interrupt(0x21, end);
  }
  running_programs_ = 0;
  if (result.interrupted && !child_ended_) press_key(kInsScan, kCtrlAlt);
  if (!child_ended_) {
    Regs end;
    end.ax = static_cast<std::uint16_t>(0x4C00 | (result.exit_code & 0xFF));
    interrupt(0x21, end);
  }
  if (!child_ended_) end_child(static_cast<std::uint8_t>(result.exit_code), false, 0);
  last_child_end_->host_interrupted = result.interrupted;
  in_exec_ = false;
  if (report.drives) {
    if (auto d = platform::Drives::from_environment_value(*report.drives)) {
      d->faults() = drives_.faults();  // the places come back from the child, the faults stay
      drives_ = *d;
    }
  }
  return 0;
}

void Machine::dos_terminate(Regs& r) {
  if (!in_exec_) throw ProgramExit(r.al(), "program ended through DOS");
  if (child_ended_) return;
  if (running_programs_ > 0) {
    --running_programs_;  // a program the child started ends; the child goes on
    return;
  }
  end_child(r.al(), r.ah() == 0x31, r.dx);
}

// The child's memory is freed (31h: its program block is cut to DX
// paragraphs and stays), its handles closed, the three addresses of its PSP
// put back into their vectors, and its parent is the current process again.
void Machine::end_child(std::uint8_t code, bool resident, std::uint16_t keep_paragraphs) {
  const auto child = current_psp_;
  const auto at = linear(child);
  if (resident) {
    shrink_block(mem_, child, keep_paragraphs);
  } else {
    const auto count = mem_.word(at + psp::kHandleCount);
    const auto table = mem_.far_ptr(at + psp::kHandlePointer).linear();
    for (std::uint16_t h = 0; h < count; ++h) {
      const auto file = mem_.byte(table + h);
      if (file == 0xFF) continue;
      mem_.set_byte(table + h, 0xFF);
      release_file(file);
    }
    free_blocks_of(mem_, child);
  }
  set_vector(0x22, mem_.far_ptr(at + psp::kTerminateAddress));
  set_vector(0x23, mem_.far_ptr(at + 0x0E));
  set_vector(0x24, mem_.far_ptr(at + 0x12));
  current_psp_ = mem_.word(at + psp::kParent);
  dta_ = {psp::kTail, current_psp_};
  child_ended_ = true;
  last_child_end_ = ChildEnd{code, resident, in_keyboard_interrupt_, false};
}

}  // namespace tarsel::machine
