/*
 * Turns the raw bytes of the resident part into typed records and back, with no copy held between
 * calls. Offsets go through the model's DS, so DS must point at the resident part before any of
 * these accessors is used; after a move the same offsets reach the new place. The stack helpers go
 * through SS:SP instead, and vectors are read and set through INT 21h.
 */
#include "runner/runner_state.h"

#include <algorithm>

namespace tarsel::runner {

namespace r = resident;

// The low word comes first: 12345h is stored as 2345h at offset and 0001h at offset + 2.
std::uint32_t RunnerState::dword(std::uint16_t offset) const {
  return word(offset) | (static_cast<std::uint32_t>(word(static_cast<std::uint16_t>(offset + 2))) << 16);
}

void RunnerState::set_dword(std::uint16_t offset, std::uint32_t v) {
  set_word(offset, static_cast<std::uint16_t>(v));
  set_word(static_cast<std::uint16_t>(offset + 2), static_cast<std::uint16_t>(v >> 16));
}

// DOS returns the handler in ES:BX, while setting one takes it in DS:DX.
machine::FarPtr RunnerState::vector_through_dos(std::uint8_t n) {
  machine::Regs r;
  r.ax = static_cast<std::uint16_t>(0x3500 | n);
  r = dos(r);
  return {r.bx, r.es};
}

void RunnerState::set_vector_through_dos(std::uint8_t n, machine::FarPtr p) {
  machine::Regs r;
  r.ax = static_cast<std::uint16_t>(0x2500 | n);
  r.ds = p.seg;
  r.dx = p.off;
  dos(r);
}

std::string RunnerState::text(std::uint16_t offset, std::size_t limit) const {
  return m.memory().asciiz(resident(offset), limit);
}

// The limit counts the NUL and must be at least 1; a limit of 80 keeps at most 79 characters.
void RunnerState::set_text(std::uint16_t offset, std::string_view value, std::size_t limit) {
  const auto cut = value.substr(0, std::min(value.size(), limit - 1));
  m.memory().write_text(resident(offset), cut);
  m.memory().set_byte(resident(offset) + static_cast<std::uint32_t>(cut.size()), 0);
}

// SP drops before the write, so it always points at the latest word, which top_of_stack reads
// without removing it. Pushes and pops must balance.
void RunnerState::push(std::uint16_t v) {
  auto& cpu = m.cpu();
  cpu.sp = static_cast<std::uint16_t>(cpu.sp - 2);
  m.memory().set_word(machine::linear(cpu.ss, cpu.sp), v);
}

std::uint16_t RunnerState::top_of_stack() const {
  return m.memory().word(machine::linear(m.cpu().ss, m.cpu().sp));
}

std::uint16_t RunnerState::pop() {
  const auto v = top_of_stack();
  m.cpu().sp = static_cast<std::uint16_t>(m.cpu().sp + 2);
  return v;
}

// The result is filled by position, so the bytes and the fields of Settings must keep the same
// order.
Settings RunnerState::settings() const {
  auto on = [&](int i) { return byte(static_cast<std::uint16_t>(r::kSettings + i)) != 0; };
  return {on(0), on(1), on(2), on(3), on(4), on(5), on(6)};
}

CallerContext RunnerState::caller() const {
  return {far(r::kCallerDta),   byte(r::kCallerVideoMode), byte(r::kCallerColumns),
          byte(r::kCallerPage), word(r::kCallerCursor),    word(r::kCallerCursorShape)};
}

void RunnerState::set_caller(const CallerContext& c) {
  set_far(r::kCallerDta, c.dta);
  set_byte(r::kCallerVideoMode, c.video_mode);
  set_byte(r::kCallerColumns, c.columns);
  set_byte(r::kCallerPage, c.page);
  set_word(r::kCallerCursor, c.cursor_position);
  set_word(r::kCallerCursorShape, c.cursor_shape);
}

namespace {
// Indexes must stay within 0 to 79: slot 79 starts at 0878h and ends just before the block count
// at 0880h, which slot 80 would overlap.
std::uint16_t slot(int i) { return static_cast<std::uint16_t>(r::kBlocks + i * r::kBlockSlotBytes); }
}  // namespace

Block RunnerState::block(int i) const {
  const auto at = slot(i);
  return {word(at), word(static_cast<std::uint16_t>(at + 2)), word(static_cast<std::uint16_t>(at + 4)),
          static_cast<Mark>(byte(static_cast<std::uint16_t>(at + 6)))};
}

// The mark takes one byte, so the slot's eighth byte is left as it was.
void RunnerState::set_block(int i, const Block& b) {
  const auto at = slot(i);
  set_word(at, b.mcb);
  set_word(static_cast<std::uint16_t>(at + 2), b.owner);
  set_word(static_cast<std::uint16_t>(at + 4), b.size);
  set_byte(static_cast<std::uint16_t>(at + 6), static_cast<std::uint8_t>(b.mark));
}

Plan RunnerState::plan() const {
  return {word(r::kPlanNeed),       dword(r::kPlanTotal), word(r::kPlanKept),
          word(r::kPlanCopied),     word(r::kPlanFirst),  byte(r::kPlanRelocate) != 0,
          word(r::kPlanRelocation), word(r::kPlanSize),   word(r::kPlanEnd)};
}

// The total takes two words, 0886h to 0889h, right up to the kept count at 088Ah.
void RunnerState::set_plan(const Plan& p) {
  set_word(r::kPlanNeed, p.need);
  set_dword(r::kPlanTotal, p.total);
  set_word(r::kPlanKept, p.kept);
  set_word(r::kPlanCopied, p.copied);
  set_word(r::kPlanFirst, p.first_given_up);
  set_byte(r::kPlanRelocate, p.relocate ? 1 : 0);
  set_word(r::kPlanRelocation, p.relocation);
  set_word(r::kPlanSize, p.resident_size);
  set_word(r::kPlanEnd, p.end);
}

}  // namespace tarsel::runner
