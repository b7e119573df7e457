/*
 * Moves the given-up paragraphs out to one of three media and back, through the same pair of calls
 * for each. The set-up calls for extended and expanded memory prove the medium usable, allocate
 * room for the planned total, and only then record the medium kind and handle in the runner state.
 * Writes and reads share one position, in the state or in the open file, which the moves only
 * advance. It has to be set back to the start before areas are read, in the order they were
 * written.
 */
#include "runner/swap_media.h"

#include <algorithm>

namespace tarsel::runner {

namespace {

// That is 64,512 bytes, which fits the 16-bit count in CX; 4,096 paragraphs would be 65,536 bytes
// and wrap to 0.
constexpr std::uint32_t kFilePiece = 4032;
constexpr std::uint16_t kEmsPageParagraphs = 1024;

machine::Regs xms_call(RunnerState& s, machine::Regs r) {
  s.m.far_call(s.far(resident::kXmsEntry), r);
  return r;
}

machine::Regs ems_call(RunnerState& s, machine::Regs r) {
  s.m.interrupt(0x67, r);
  return r;
}

// Fills the move descriptor: `length` paragraphs between conventional
// memory at seg:0000 and the XMS block at the current position.
bool xms_move(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs, bool out) {
  constexpr auto d = resident::kMoveDescriptor;
  const std::uint32_t bytes = paragraphs * 16;
  const std::uint32_t conventional = static_cast<std::uint32_t>(seg) << 16;
  const std::uint32_t extended = s.dword(resident::kPosition) * 16;
  const auto handle = s.word(resident::kXmsHandle);
  s.set_dword(d, bytes);
  // Handle 0 means conventional memory, and the offset beside it is then a segment:offset pointer,
  // hence seg in the high word. Writing out 256 paragraphs from 2000h at position 512 gives length
  // 4,096, source 0 with 20000000h, and target offset 8,192 in the block.
  s.set_word(d + 4, out ? 0 : handle);
  s.set_dword(d + 6, out ? conventional : extended);
  s.set_word(d + 10, out ? handle : 0);
  s.set_dword(d + 12, out ? extended : conventional);
  machine::Regs r;
  r.set_ah(0x0B);
  r.ds = s.seg;
  r.si = resident::kMoveDescriptor;
  // The position moves on only after the driver reports 1, so a failed move leaves it where it
  // was.
  if (xms_call(s, r).ax != 1) return false;
  s.set_dword(resident::kPosition, s.dword(resident::kPosition) + paragraphs);
  return true;
}

bool ems_map(RunnerState& s, std::uint16_t logical) {
  machine::Regs r;
  r.ax = 0x4400;
  r.bx = logical;
  r.dx = s.word(resident::kEmsHandle);
  return ems_call(s, r).ah() == 0;
}

// Splits the area at page ends. With offset 1,000 and 100 paragraphs to move, the first round
// takes 24 and the next maps the following page and takes the other 76.
bool ems_move(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs, bool out) {
  auto& mem = s.m.memory();
  std::uint32_t done = 0;
  while (done < paragraphs) {
    const auto page = s.word(resident::kEmsPage);
    const auto offset = s.word(resident::kEmsOffset);
    if (!ems_map(s, page)) {
      ems_release(s);
      return false;
    }
    const std::uint32_t room = kEmsPageParagraphs - offset;
    const std::uint32_t n = std::min(room, paragraphs - done);
    const auto conventional = machine::linear(seg) + done * 16;
    const auto frame = machine::linear(s.word(resident::kEmsFrame)) + offset * 16u;
    if (out)
      mem.move(frame, conventional, n * 16);
    else
      mem.move(conventional, frame, n * 16);
    done += n;
    if (n == room) {
      s.set_word(resident::kEmsPage, static_cast<std::uint16_t>(page + 1));
      s.set_word(resident::kEmsOffset, 0);
    } else {
      s.set_word(resident::kEmsOffset, static_cast<std::uint16_t>(offset + n));
    }
    ems_map(s, 0xFFFF);
  }
  return true;
}

bool file_move(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs, bool out) {
  std::uint32_t done = 0;
  while (done < paragraphs) {
    const std::uint32_t n = std::min(kFilePiece, paragraphs - done);
    machine::Regs r;
    r.set_ah(out ? 0x40 : 0x3F);
    r.bx = s.word(resident::kFileHandle);
    r.cx = static_cast<std::uint16_t>(n * 16);
    r.ds = static_cast<std::uint16_t>(seg + done);
    r.dx = 0;
    r = s.dos(r);
    // DOS reports a full disk with carry clear and a smaller count in AX, so the count is checked
    // as well.
    if (r.carry || r.ax != n * 16) return false;
    done += n;
  }
  return true;
}

}  // namespace

bool xms_set_up(RunnerState& s) {
  // An interrupt through a null vector would run whatever lies at address 0. The saved vector is
  // read, so save_vectors must have run.
  if (s.saved_vector(0x2F).is_null()) return false;
  machine::Regs r;
  r.ax = 0x4300;
  s.m.interrupt(0x2F, r);
  if (r.al() != 0x80) return false;
  r = {};
  r.ax = 0x4310;
  s.m.interrupt(0x2F, r);
  s.set_far(resident::kXmsEntry, {r.bx, r.es});
  machine::Regs v;
  v.set_ah(0x00);
  if (xms_call(s, v).ax < 0x0200) return false;
  machine::Regs a;
  a.set_ah(0x09);
  // 64 paragraphs make a kilobyte, and adding 1 covers a remainder: a total of 16,640 asks for 261
  // KB.
  a.dx = static_cast<std::uint16_t>(s.plan().total / 64 + 1);
  a = xms_call(s, a);
  if (a.ax != 1) return false;
  s.set_medium_kind(MediumKind::kXms);
  s.set_word(resident::kXmsHandle, a.dx);
  s.set_dword(resident::kPosition, 0);
  return true;
}

bool xms_write(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs) {
  return xms_move(s, seg, paragraphs, true);
}
bool xms_read(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs) {
  return xms_move(s, seg, paragraphs, false);
}

void xms_release(RunnerState& s) {
  machine::Regs r;
  r.set_ah(0x0A);
  r.dx = s.word(resident::kXmsHandle);
  xms_call(s, r);
  s.set_medium_kind(MediumKind::kNone);
}

bool ems_set_up(RunnerState& s) {
  const auto v = s.m.vector(0x67);
  // The manager is a device driver with its name at offset 0Ah of its header, in the segment the
  // vector points to.
  if (s.m.memory().asciiz(machine::linear(v.seg, 0x0A), 8) != "EMMXXXX0") return false;
  machine::Regs r;
  r.set_ah(0x40);
  if (ems_call(s, r).ah() != 0) return false;
  r = {};
  r.set_ah(0x46);
  r = ems_call(s, r);
  if (r.ah() != 0 || r.al() < 0x32) return false;
  r = {};
  // The page map is saved before anything is mapped, so ems_release can put it back. Allocation
  // comes last, so no earlier refusal leaves a handle to free.
  r.ax = 0x4E00;
  r.es = s.seg;
  r.di = resident::kPageMap;
  if (ems_call(s, r).ah() != 0) return false;
  r = {};
  r.set_ah(0x41);
  r = ems_call(s, r);
  if (r.ah() != 0) return false;
  s.set_word(resident::kEmsFrame, r.bx);
  r = {};
  r.set_ah(0x43);
  r.bx = static_cast<std::uint16_t>(s.plan().total / 1024 + 1);
  r = ems_call(s, r);
  if (r.ah() != 0) return false;
  s.set_medium_kind(MediumKind::kEms);
  s.set_word(resident::kEmsHandle, r.dx);
  s.set_word(resident::kEmsPage, 0);
  s.set_word(resident::kEmsOffset, 0);
  return true;
}

bool ems_write(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs) {
  return ems_move(s, seg, paragraphs, true);
}
bool ems_read(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs) {
  return ems_move(s, seg, paragraphs, false);
}

void ems_release(RunnerState& s) {
  machine::Regs r;
  r.set_ah(0x45);
  r.dx = s.word(resident::kEmsHandle);
  ems_call(s, r);
  r = {};
  r.ax = 0x4E01;
  r.ds = s.seg;
  r.si = resident::kPageMap;
  ems_call(s, r);
  s.set_medium_kind(MediumKind::kNone);
}

bool file_write(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs) {
  return file_move(s, seg, paragraphs, true);
}
bool file_read(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs) {
  return file_move(s, seg, paragraphs, false);
}

bool file_close(RunnerState& s) {
  machine::Regs r;
  r.set_ah(0x3E);
  r.bx = s.word(resident::kFileHandle);
  return !s.dos(r).carry;
}

void file_delete(RunnerState& s) {
  machine::Regs r;
  r.set_ah(0x41);
  r.ds = s.seg;
  r.dx = resident::kSwapPath;
  s.dos(r);
}

}  // namespace tarsel::runner
