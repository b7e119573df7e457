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

// Steps 7 to 9: the caller's DTA, video mode and cursor kept; the runner's
// DTA and the child's cursor set.
void keep_caller_screen_and_dta(RunnerState& s) {
  Regs r;
  r.set_ah(0x2F);
  r = s.dos(r);
  s.caller.dta = {r.bx, r.es};
  set_dta(s, s.resident_ptr(resident::kDta));
  Regs v;
  v.set_ah(0x0F);
  v = video(s, v);
  s.caller.video_mode = v.al();
  s.caller.columns = v.ah();
  s.caller.page = v.bh();
  Regs c;
  c.set_ah(0x03);
  c.set_bh(s.caller.page);
  c = video(s, c);
  s.caller.cursor_position = c.dx;
  s.caller.cursor_shape = c.cx;
  if (s.caller.video_mode <= 3 || s.caller.video_mode == 7) {
    Regs shape;
    shape.set_ah(0x01);
    shape.cx = s.caller.video_mode == 7 ? 0x0C0D : 0x0607;
    video(s, shape);
  }
}

void write_tail(RunnerState& s, const std::string& command) {
  s.m.memory().write(s.resident(resident::kTail), command_tail_bytes(command));
}

// Step 15: 0, or 14 for a handle table of more than 255 entries.
int keep_psp_handles(RunnerState& s) {
  if (s.caller.dos_major < 3) return 0;
  auto& mem = s.m.memory();
  const auto psp = machine::linear(s.psp);
  s.psp_saved.stack_save = mem.word(psp + machine::psp::kStackSave) |
                           (static_cast<std::uint32_t>(mem.word(psp + machine::psp::kStackSave + 2)) << 16);
  s.psp_saved.handle_count = mem.word(psp + machine::psp::kHandleCount);
  s.psp_saved.handle_pointer = mem.far_ptr(psp + machine::psp::kHandlePointer);
  if (s.psp_saved.handle_count > 255) {
    discard_medium(s);
    return kHandleTableTooLarge;
  }
  mem.move(s.resident(resident::kHandleCopy), s.psp_saved.handle_pointer.linear(), s.psp_saved.handle_count);
  return 0;
}

// Step 27.
void put_back_psp_handles(RunnerState& s) {
  if (s.caller.dos_major < 3) return;
  auto& mem = s.m.memory();
  const auto psp = machine::linear(s.psp);
  mem.set_word(psp + machine::psp::kStackSave, static_cast<std::uint16_t>(s.psp_saved.stack_save));
  mem.set_word(psp + machine::psp::kStackSave + 2, static_cast<std::uint16_t>(s.psp_saved.stack_save >> 16));
  mem.set_word(psp + machine::psp::kHandleCount, s.psp_saved.handle_count);
  mem.set_far_ptr(psp + machine::psp::kHandlePointer, s.psp_saved.handle_pointer);
  mem.move(s.psp_saved.handle_pointer.linear(), s.resident(resident::kHandleCopy), s.psp_saved.handle_count);
}

// Step 19.
void keep_drive_and_directory(RunnerState& s) {
  Regs d;
  d.set_ah(0x19);
  s.child.drive = s.dos(d).al();
  Regs r;
  r.set_ah(0x47);
  r.set_dl(0);
  r.ds = s.seg;
  r.si = resident::kScratch;
  s.dos(r);
  s.child.directory = "\\" + s.m.memory().asciiz(s.resident(resident::kScratch), resident::kScratchBytes);
}

// Step 26, with the setting on.
void select_kept_drive_and_directory(RunnerState& s) {
  Regs d;
  d.set_ah(0x0E);
  d.set_dl(s.child.drive);
  s.dos(d);
  auto& mem = s.m.memory();
  mem.write_text(s.resident(resident::kScratch), s.child.directory.substr(0, resident::kScratchBytes - 1));
  mem.set_byte(s.resident(resident::kScratch) + static_cast<std::uint32_t>(std::min<std::size_t>(
                                                    s.child.directory.size(), resident::kScratchBytes - 1)),
               0);
  Regs r;
  r.set_ah(0x3B);
  r.ds = s.seg;
  r.dx = resident::kScratch;
  s.dos(r);
}

// Step 21: 0 or the DOS error code.
int execute_command_processor(RunnerState& s) {
  auto& mem = s.m.memory();
  const auto block = s.resident(resident::kExecBlock);
  mem.set_word(block, 0);
  mem.set_far_ptr(block + 2, s.resident_ptr(resident::kTail));
  mem.set_far_ptr(block + 6, {machine::psp::kFcb1, s.psp});
  mem.set_far_ptr(block + 10, {machine::psp::kFcb2, s.psp});
  s.child.exec_stack_pointer = resident::kStack + 400;
  Regs r;
  r.ax = 0x4B00;
  r.ds = s.seg;
  r.dx = resident::kComspec;
  r.es = s.seg;
  r.bx = resident::kExecBlock;
  r = s.dos(r);
  return r.carry ? r.ax : 0;
}

// Steps 1 to 13; 0 to go on, else the code of an early return.
int prepare(RunnerState& s, const ChildCall& call) {
  auto& mem = s.m.memory();
  mem.set_word(s.resident(resident::kLastInnerExit), 0xFFFF);
  mem.set_word(s.resident(resident::kTermCount), 0);
  s.caller.stack = s.resident_ptr(resident::kStack + 400);
  Regs v;
  v.set_ah(0x30);
  s.caller.dos_major = s.dos(v).al();
  save_vectors(s);
  send_companion_notice(s, kNoticeGoingOut);
  Regs in_dos;
  in_dos.set_ah(0x34);
  in_dos = s.dos(in_dos);
  s.caller.in_dos = {in_dos.bx, in_dos.es};
  keep_caller_screen_and_dta(s);
  Regs psp;
  psp.set_ah(0x51);
  s.psp = s.dos(psp).bx;
  find_command_processor(s);
  if (const int rc = check_command_processor(s)) return rc;
  write_tail(s, call.command);
  if (const int rc = walk_chain(s)) return rc;
  write_identification_block(s);
  return plan_and_copy_out(s, call.kilobytes);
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
  if (s.settings.restore_drive_and_directory) select_kept_drive_and_directory(s);
  put_back_psp_handles(s);
  restore_chain(s);
  if (const int fatal = copy_back(s)) fatal_stop(s, fatal);
  restore_vectors(s);
  if (s.copied_out) discard_medium(s);
  return outcome;
}

// Steps 29 to 34.
int finish(RunnerState& s, int result) {
  send_companion_notice(s, kNoticeBack);
  Regs v;
  v.set_ah(0x0F);
  v = video(s, v);
  if (v.al() != s.caller.video_mode || v.ah() != s.caller.columns) {
    Regs mode;
    mode.set_al(s.caller.video_mode);
    video(s, mode);
  }
  if (s.guard.changed) restore_vectors(s);
  set_dta(s, s.caller.dta);
  return result;
}

}  // namespace

int run_child_call(RunnerState& s, const ChildCall& call) {
  s.seg = s.m.layout().resident_home;
  s.swap_list = call.swap_list;
  s.copied_out = false;
  s.medium = {};
  s.table = {};
  s.plan = {};
  auto& mem = s.m.memory();
  mem.write_text(s.resident(resident::kSwapList), call.swap_list.substr(0, 255));
  mem.set_byte(s.resident(resident::kSwapList) +
                   static_cast<std::uint32_t>(std::min<std::size_t>(call.swap_list.size(), 255)),
               0);
  if (const int early = prepare(s, call)) return finish(s, early);
  const int outcome = run_prepared(s);
  if (outcome < 0) return finish(s, -outcome);
  return finish(s, outcome == 8 ? kNotEnoughMemory : outcome);
}

}  // namespace tarsel::runner
