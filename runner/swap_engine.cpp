/*
 * Gives up the caller's memory around a child and brings it back, steered by the block table and
 * the plan in the resident part. Before the child come plan_and_copy_out, move_resident_down and
 * cut_chain_for_child, in that order; afterwards restore_chain and copy_back undo them. The medium
 * holds no directory of its contents: areas_of derives the same list from the same table for
 * writing and for reading, so table and plan must not change in between.
 */
#include "runner/swap_engine.h"

#include "runner/dos_text.h"
#include "runner/swap_file.h"
#include "runner/swap_media.h"
#include "runner/swap_plan.h"
#include "runner/vector_guard.h"

namespace tarsel::runner {

namespace {

struct Area {
  std::uint16_t seg;
  std::uint32_t paragraphs;
};

// The areas in the order they go onto the medium; the resident part's
// relocation place last.
std::vector<Area> areas_of(const RunnerState& s) {
  std::vector<Area> out;
  const auto plan = s.plan();
  const int count = s.block_count();
  for (int i = 0; i < count; ++i) {
    const auto b = s.block(i);
    // The data starts one paragraph after the control block, which is not copied; restore_chain
    // rebuilds it from the table.
    if (b.mark == Mark::kWhole) out.push_back({static_cast<std::uint16_t>(b.mcb + 1), b.size});
    if (b.mark == Mark::kTopPart) out.push_back({plan.first_given_up, plan.copied});
  }
  if (plan.relocate) out.push_back({plan.relocation, plan.resident_size});
  return out;
}

bool write_area(RunnerState& s, const Area& a) {
  switch (s.medium_kind()) {
    case MediumKind::kXms:
      return xms_write(s, a.seg, a.paragraphs);
    case MediumKind::kEms:
      return ems_write(s, a.seg, a.paragraphs);
    case MediumKind::kFile:
      return file_write(s, a.seg, a.paragraphs);
    case MediumKind::kNone:
      return false;
  }
  return false;
}

bool write_all(RunnerState& s) {
  for (const auto& a : areas_of(s))
    if (!write_area(s, a)) return false;
  return true;
}

int copy_to_swap_file(RunnerState& s) {
  if (const int rc = set_up_swap_file(s)) return rc;
  // Set before writing, because write_area picks its routine by the medium kind.
  s.set_medium_kind(MediumKind::kFile);
  if (!write_all(s)) {
    file_close(s);
    file_delete(s);
    s.set_medium_kind(MediumKind::kNone);
    return kSwapWriteFailed;
  }
  // A failed close counts as a failed write: the file is deleted and the kind goes back to kNone,
  // so discard_medium finds nothing to do.
  if (!file_close(s)) {
    file_delete(s);
    s.set_medium_kind(MediumKind::kNone);
    return kSwapWriteFailed;
  }
  return 0;
}

int copy_out(RunnerState& s) {
  const auto settings = s.settings();
  if (settings.xms_allowed && xms_set_up(s)) {
    // A medium that fails partway is released and the next one starts again with the first area.
    // Failures of XMS and expanded memory are not reported; only the swap file's code reaches the
    // caller.
    if (write_all(s)) return 0;
    xms_release(s);
  }
  if (settings.ems_allowed && ems_set_up(s)) {
    if (write_all(s)) return 0;
    if (s.medium_kind() == MediumKind::kEms) ems_release(s);  // a failed mapping has released it already
  }
  return copy_to_swap_file(s);
}

// R paragraphs from where the runner runs to `to`; execution goes on at the
// same offset in the copy (a far jump), whose segment becomes the stack and
// data segment (the stack pointer stays).
void move_resident(RunnerState& s, std::uint16_t to) {
  s.m.memory().move(machine::linear(to), machine::linear(s.seg), s.word(resident::kPlanSize) * 16u);
  s.seg = to;
  s.m.cpu().ss = to;
  // From here on state is read from and written to the copy, so the bytes must have been moved
  // before DS changes.
  s.m.cpu().ds = to;
  repoint_after_move(s);
}

bool read_area(RunnerState& s, const Area& a, int& fatal) {
  switch (s.medium_kind()) {
    case MediumKind::kXms:
      if (xms_read(s, a.seg, a.paragraphs)) return true;
      fatal = kFatalRestore;
      return false;
    case MediumKind::kEms:
      if (ems_read(s, a.seg, a.paragraphs)) return true;
      fatal = kFatalEms;
      return false;
    case MediumKind::kFile:
      if (file_read(s, a.seg, a.paragraphs)) return true;
      fatal = kFatalFileMissing;
      return false;
    case MediumKind::kNone:
      return true;
  }
  return true;
}

// The swap file opened again, asking for its disk while it cannot be.
bool reopen_swap_file(RunnerState& s) {
  while (!open_swap_file(s)) {
    std::string prompt =
        "\r\nPlease insert the disk with the memory file in drive  :\r\n"
        "Press ESCape to abort, or any other key to retry";
    // Offset 6 in "drive  :" is the second blank, so letter C gives "drive C:".
    prompt[prompt.find("drive  :") + 6] = static_cast<char>(s.byte(resident::kSwapDrive));
    write_dos_text(s, prompt);
    machine::Regs key;
    key.set_ah(0x00);
    s.m.interrupt(0x16, key);
    write_dos_text(s, "\r\n");
    // Keyboard function 00h returns the scan code in AH; 01h is Escape.
    if (key.ah() == 0x01) return false;
  }
  return true;
}

void release_after_reading(RunnerState& s, int& fatal) {
  switch (s.medium_kind()) {
    case MediumKind::kXms:
      xms_release(s);
      break;
    case MediumKind::kEms:
      ems_release(s);
      break;
    case MediumKind::kFile:
      // The file is only closed here and its kind stays kFile, so that discard_medium can still
      // delete it.
      if (!file_close(s)) fatal = kFatalFileMissing;
      break;
    case MediumKind::kNone:
      break;
  }
}

}  // namespace

int plan_and_copy_out(RunnerState& s, std::uint32_t kilobytes) {
  plan_swap(s, kilobytes);
  if (const int rc = make_vectors_safe(s)) return rc;
  if (s.plan().total == 0) return 0;
  s.set_copied_out(true);
  const int rc = copy_out(s);
  // copy_back reads the medium only while this flag is set, so it must be cleared when nothing
  // usable was written.
  if (rc) s.set_copied_out(false);
  return rc;
}

void discard_medium(RunnerState& s) {
  switch (s.medium_kind()) {
    case MediumKind::kXms:
      xms_release(s);
      break;
    case MediumKind::kEms:
      ems_release(s);
      break;
    case MediumKind::kFile:
      file_delete(s);
      s.set_medium_kind(MediumKind::kNone);
      break;
    case MediumKind::kNone:
      break;
  }
}

void move_resident_down(RunnerState& s) {
  const auto plan = s.plan();
  if (plan.relocate) move_resident(s, plan.relocation);
}

void cut_chain_for_child(RunnerState& s) {
  auto& mem = s.m.memory();
  const auto plan = s.plan();
  const int count = s.block_count();
  for (int i = 0; i < count; ++i) {
    const auto b = s.block(i);
    if (b.mark == Mark::kWhole) {
      // A block's last paragraph is its control block's segment plus its size: with mcb 2000h and
      // end 9FFFh the size is 7FFFh. This one free block swallows the later ones, so the loop
      // stops here.
      machine::write_mcb(mem, b.mcb, {'Z', 0, static_cast<std::uint16_t>(plan.end - b.mcb)});
      return;
    }
    if (b.mark == Mark::kTopPart) {
      machine::write_mcb(mem, b.mcb, {'M', b.owner, plan.kept});
      // With mcb 2000h and kept 100h the kept data ends at 2100h, the new control block sits at
      // 2101h and the free size is 9FFFh - 2101h = 7EFEh.
      const auto free_mcb = static_cast<std::uint16_t>(b.mcb + plan.kept + 1);
      machine::write_mcb(mem, free_mcb, {'Z', 0, static_cast<std::uint16_t>(plan.end - free_mcb)});
      return;
    }
  }
}

void restore_chain(RunnerState& s) {
  auto& mem = s.m.memory();
  const int count = s.block_count();
  const bool continues = s.chain_continues();
  for (int i = 0; i < count; ++i) {
    const auto b = s.block(i);
    // The last recorded block ends the chain only if no further blocks follow the table.
    const bool last = i + 1 == count && !continues;
    machine::write_mcb(mem, b.mcb, {last ? 'Z' : 'M', b.owner, b.size});
  }
}

int copy_back(RunnerState& s) {
  const auto plan = s.plan();
  if (!s.copied_out()) {
    if (plan.relocate) move_resident(s, s.home());
    return 0;
  }
  // Reading starts again at the beginning of the medium, in the order the areas were written.
  s.set_dword(resident::kPosition, 0);
  s.set_word(resident::kEmsPage, 0);
  s.set_word(resident::kEmsOffset, 0);
  if (s.medium_kind() == MediumKind::kFile && !reopen_swap_file(s)) return kFatalFileMissing;
  int fatal = 0;
  auto areas = areas_of(s);
  // The last area is the place the runner is running from; reading it now would overwrite the live
  // state and stack.
  if (plan.relocate) areas.pop_back();
  for (const auto& a : areas)
    if (!read_area(s, a, fatal)) return fatal;
  if (plan.relocate) {
    // Home may lie in an area just read back, so the live part moves there after those reads and
    // replaces the older bytes. Only then is the relocation place free to get its own contents
    // back.
    move_resident(s, s.home());
    if (!read_area(s, {plan.relocation, plan.resident_size}, fatal)) return fatal;
  }
  release_after_reading(s, fatal);
  return fatal;
}

}  // namespace tarsel::runner
