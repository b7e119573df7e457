#include "runner/child_runner.h"

#include "runner/chain_walk.h"
#include "runner/child_hooks.h"
#include "runner/command_processor_path.h"
#include "runner/command_tail.h"
#include "runner/companion_client.h"
#include "runner/fatal_stop.h"
#include "runner/swap_engine.h"
#include "runner/vector_guard.h"

namespace tarsel::runner {

namespace {

using machine::Regs;

machine::Regs video(RunnerState& s, Regs r) {
  s.m.interrupt(0x10, r);
  return r;
}

void set_dta(RunnerState& s, machine::FarPtr p) {
  Regs r;
  r.set_ah(0x1A);
  r.ds = p.seg;
  r.dx = p.off;
  s.dos(r);
}

// Steps 1 and 2: the caller's data segment and stack kept in the resident
// part, the runner's own taken, the kilobyte count carried over onto the
// runner's stack.
void enter(RunnerState& s, std::uint16_t kilobytes) {
  auto& cpu = s.m.cpu();
  const auto caller_ds = cpu.ds;
  cpu.ds = s.seg;
  s.set_word(resident::kLastInnerExit, 0xFFFF);
  s.set_word(resident::kTermCount, 0);
  s.set_word(resident::kCallerDs, caller_ds);
  s.set_word(resident::kHome, s.seg);
  s.set_copied_out(false);
  s.set_medium_kind(MediumKind::kNone);
  s.set_word(resident::kBlockCount, 0);
  s.set_plan({});
  s.set_far(resident::kCallerStack, {cpu.sp, cpu.ss});
  cpu.ss = s.seg;
  cpu.sp = resident::kStackTop;
  s.push(kilobytes);
}

// Step 29.
void back_to_caller_stack(RunnerState& s) {
  s.pop();
  const auto stack = s.far(resident::kCallerStack);
  s.m.cpu().ss = stack.seg;
  s.m.cpu().sp = stack.off;
}

// Step 3: the DOS major version, which also decides what the critical-error
// handler answers (0 ignore under DOS 2, 3 fail from DOS 3 on).
void read_dos_version(RunnerState& s) {
  Regs v;
  v.set_ah(0x30);
  const auto major = s.dos(v).al();
  s.set_byte(resident::kDosMajor, major);
  s.set_byte(resident::kCriticalHandler + 1, major >= 3 ? 3 : 0);
}

// Steps 7 to 9: the caller's DTA, video mode and cursor kept; the runner's
// DTA and the child's cursor set.
void keep_caller_screen_and_dta(RunnerState& s) {
  CallerContext caller;
  Regs r;
  r.set_ah(0x2F);
  r = s.dos(r);
  caller.dta = {r.bx, r.es};
  set_dta(s, s.resident_ptr(resident::kDta));
  Regs v;
  v.set_ah(0x0F);
  v = video(s, v);
  caller.video_mode = v.al();
  caller.columns = v.ah();
  caller.page = v.bh();
  Regs c;
  c.set_ah(0x03);
  c.set_bh(caller.page);
  c = video(s, c);
  caller.cursor_position = c.dx;
  caller.cursor_shape = c.cx;
  s.set_caller(caller);
  if (caller.video_mode <= 3 || caller.video_mode == 7) {
    Regs shape;
    shape.set_ah(0x01);
    shape.cx = caller.video_mode == 7 ? 0x0C0D : 0x0607;
    video(s, shape);
  }
}

void write_tail(RunnerState& s, const std::string& command) {
  s.m.memory().write(s.resident(resident::kTail), command_tail_bytes(command));
}

// Step 15: 0, or 14 for a handle table of more than 255 entries.
int keep_psp_handles(RunnerState& s) {
  if (s.dos_major() < 3) return 0;
  auto& mem = s.m.memory();
  const auto psp = machine::linear(s.psp());
  s.set_dword(resident::kPspStackSave,
              mem.word(psp + machine::psp::kStackSave) |
                  (static_cast<std::uint32_t>(mem.word(psp + machine::psp::kStackSave + 2)) << 16));
  const auto count = mem.word(psp + machine::psp::kHandleCount);
  const auto pointer = mem.far_ptr(psp + machine::psp::kHandlePointer);
  s.set_word(resident::kPspHandleCount, count);
  s.set_far(resident::kPspHandlePointer, pointer);
  if (count > 255) {
    discard_medium(s);
    return kHandleTableTooLarge;
  }
  mem.move(s.resident(resident::kHandleCopy), pointer.linear(), count);
  return 0;
}

// Step 27.
void put_back_psp_handles(RunnerState& s) {
  if (s.dos_major() < 3) return;
  auto& mem = s.m.memory();
  const auto psp = machine::linear(s.psp());
  const auto stack_save = s.dword(resident::kPspStackSave);
  const auto count = s.word(resident::kPspHandleCount);
  const auto pointer = s.far(resident::kPspHandlePointer);
  mem.set_word(psp + machine::psp::kStackSave, static_cast<std::uint16_t>(stack_save));
  mem.set_word(psp + machine::psp::kStackSave + 2, static_cast<std::uint16_t>(stack_save >> 16));
  mem.set_word(psp + machine::psp::kHandleCount, count);
  mem.set_far_ptr(psp + machine::psp::kHandlePointer, pointer);
  mem.move(pointer.linear(), s.resident(resident::kHandleCopy), count);
}

// Step 19.
void keep_drive_and_directory(RunnerState& s) {
  Regs d;
  d.set_ah(0x19);
  s.set_byte(resident::kChildDrive, s.dos(d).al());
  Regs r;
  r.set_ah(0x47);
  r.set_dl(0);
  r.ds = s.seg;
  r.si = resident::kScratch;
  s.dos(r);
  s.set_text(resident::kChildDirectory, "\\" + s.text(resident::kScratch, resident::kScratchBytes),
             resident::kDirectoryBytes);
}

// Step 26, with the setting on.
void select_kept_drive_and_directory(RunnerState& s) {
  Regs d;
  d.set_ah(0x0E);
  d.set_dl(s.byte(resident::kChildDrive));
  s.dos(d);
  Regs r;
  r.set_ah(0x3B);
  r.ds = s.seg;
  r.dx = resident::kChildDirectory;
  s.dos(r);
}

// Step 21: 0 or the DOS error code. DOS may keep no register across the
// child (DOS 2 not even the stack): the stack pointer at the call is kept
// where the code segment finds it, and the data segment comes back off
// that stack.
int execute_command_processor(RunnerState& s) {
  auto& mem = s.m.memory();
  auto& cpu = s.m.cpu();
  const auto block = s.resident(resident::kExecBlock);
  mem.set_word(block, 0);
  mem.set_far_ptr(block + 2, s.resident_ptr(resident::kTail));
  mem.set_far_ptr(block + 6, {machine::psp::kFcb1, s.psp()});
  mem.set_far_ptr(block + 10, {machine::psp::kFcb2, s.psp()});
  s.push(cpu.ds);
  s.set_far(resident::kExecStack, {cpu.sp, cpu.ss});
  Regs r;
  r.ax = 0x4B00;
  r.ds = s.seg;
  r.dx = resident::kComspec;
  r.es = s.seg;
  r.bx = resident::kExecBlock;
  r = s.dos(r);
  const auto stack = mem.far_ptr(machine::linear(s.seg, resident::kExecStack));
  cpu.ss = stack.seg;
  cpu.sp = stack.off;
  cpu.ds = s.pop();
  return r.carry ? r.ax : 0;
}

// Steps 3 to 13; 0 to go on, else the code of an early return.
int prepare(RunnerState& s, const ChildCall& call) {
  read_dos_version(s);
  save_vectors(s);
  send_companion_notice(s, kNoticeGoingOut);
  Regs in_dos;
  in_dos.set_ah(0x34);
  in_dos = s.dos(in_dos);
  s.set_far(resident::kInDos, {in_dos.bx, in_dos.es});
  keep_caller_screen_and_dta(s);
  Regs psp;
  psp.set_ah(0x51);
  s.set_word(resident::kPspSegment, s.dos(psp).bx);
  find_command_processor(s);
  if (const int rc = check_command_processor(s)) return rc;
  write_tail(s, call.command);
  if (const int rc = walk_chain(s)) return rc;
  write_identification_block(s);
  return plan_and_copy_out(s, s.top_of_stack());
}

// Steps 14 to 28: 0 or the code of the command processor's load failure.
int run_prepared(RunnerState& s) {
  Regs flush;
  flush.set_ah(0x0D);
  s.dos(flush);
  if (const int rc = keep_psp_handles(s)) return -rc;
  move_resident_down(s);
  set_dta(s, s.resident_ptr(resident::kDta));
  cut_chain_for_child(s);
  keep_drive_and_directory(s);
  install_child_hooks(s);
  const int outcome = execute_command_processor(s);
  remove_child_hooks(s);
  settle_inner_exit_code(s);
  vectors_after_child(s);
  if (s.settings().restore_drive_and_directory) select_kept_drive_and_directory(s);
  put_back_psp_handles(s);
  restore_chain(s);
  if (const int fatal = copy_back(s)) fatal_stop(s, fatal);
  restore_vectors(s);
  if (s.copied_out()) discard_medium(s);
  return outcome;
}

// Steps 29 to 34.
int finish(RunnerState& s, int result) {
  back_to_caller_stack(s);
  send_companion_notice(s, kNoticeBack);
  const auto caller = s.caller();
  Regs v;
  v.set_ah(0x0F);
  v = video(s, v);
  if (v.al() != caller.video_mode || v.ah() != caller.columns) {
    Regs mode;
    mode.set_al(caller.video_mode);
    video(s, mode);
  }
  if (s.vectors_changed()) restore_vectors(s);
  set_dta(s, caller.dta);
  s.m.cpu().ds = s.word(resident::kCallerDs);
  return result;
}

}  // namespace

int run_child_call(RunnerState& s, const ChildCall& call) {
  s.seg = s.m.layout().resident_home;
  enter(s, call.kilobytes);
  s.set_text(resident::kSwapList, call.swap_list, 256);
  if (const int early = prepare(s, call)) return finish(s, early);
  const int outcome = run_prepared(s);
  if (outcome < 0) return finish(s, -outcome);
  return finish(s, outcome == 8 ? kNotEnoughMemory : outcome);
}

}  // namespace tarsel::runner
