/*
 * Serves the driver's functions by the number in AH and answers in the caller's registers: AX is 1
 * on success, or 0 with an error code in BL. Allocation takes kilobytes from a free count and
 * gives out a zeroed host buffer under a new handle, release returns them, and a move copies
 * between such a buffer and model memory.
 */
#include "platform/machine/xms_driver.h"

namespace tarsel::machine {

void XmsDriver::fail(Regs& r, std::uint8_t code) {
  r.ax = 0;
  r.set_bl(code);
}

void XmsDriver::call(Regs& r) {
  switch (r.ah()) {
    case 0x00:
      r.ax = version_;
      r.bx = version_;
      r.dx = 0;
      return;
    case 0x09:
      return allocate(r);
    case 0x0A:
      return release(r);
    case 0x0B:
      return move(r);
    default:
      return fail(r, 0x80);  // function not implemented
  }
}

void XmsDriver::allocate(Regs& r) {
  // Recorded before the check, so a refused request is visible too.
  last_allocation_kb_ = r.dx;
  if (r.dx > free_kb_) return fail(r, 0xA0);
  free_kb_ -= r.dx;
  const auto handle = next_handle_++;
  blocks_[handle].assign(static_cast<std::size_t>(r.dx) * 1024, 0);
  r.ax = 1;
  r.dx = handle;
}

void XmsDriver::release(Regs& r) {
  auto it = blocks_.find(r.dx);
  if (it == blocks_.end()) return fail(r, 0xA2);
  free_kb_ += static_cast<std::uint32_t>(it->second.size() / 1024);
  blocks_.erase(it);
  r.ax = 1;
}

// The move descriptor at DS:SI: length (dword), source handle, source
// offset (dword), destination handle, destination offset (dword). Handle 0
// means conventional memory, its offset a segment:offset pointer.
void XmsDriver::move(Regs& r) {
  const auto d = linear(r.ds, r.si);
  const std::uint32_t length = mem_.word(d) | (static_cast<std::uint32_t>(mem_.word(d + 2)) << 16);
  const std::uint16_t src_handle = mem_.word(d + 4);
  const std::uint32_t src_off = mem_.word(d + 6) | (static_cast<std::uint32_t>(mem_.word(d + 8)) << 16);
  const std::uint16_t dst_handle = mem_.word(d + 10);
  const std::uint32_t dst_off = mem_.word(d + 12) | (static_cast<std::uint32_t>(mem_.word(d + 14)) << 16);
  // Injected faults are tested before the handles are looked up, so they take precedence over a
  // bad handle.
  if (dst_handle != 0 && Faults::fires(faults_.xms_writes_before_failure)) return fail(r, 0xA7);
  if (src_handle != 0 && Faults::fires(faults_.xms_reads_before_failure)) return fail(r, 0xA7);
  // The high word is the segment: 0x60000010 is 6000:0010, linear 60010h.
  auto conventional = [](std::uint32_t far) {
    return FarPtr{static_cast<std::uint16_t>(far), static_cast<std::uint16_t>(far >> 16)}.linear();
  };
  auto block = [&](std::uint16_t h) -> std::vector<std::uint8_t>* {
    auto it = blocks_.find(h);
    return it == blocks_.end() ? nullptr : &it->second;
  };
  if (src_handle == 0 && dst_handle != 0) {
    auto* b = block(dst_handle);
    if (!b) return fail(r, 0xA5);
    // The sum is made in 64 bits. In 32 bits, offset FFFFFFF0h plus length 20h would wrap to 10h
    // and pass the check.
    if (dst_off + static_cast<std::uint64_t>(length) > b->size()) return fail(r, 0xA7);
    mem_.read(conventional(src_off), std::span(b->data() + dst_off, length));
  } else if (src_handle != 0 && dst_handle == 0) {
    auto* b = block(src_handle);
    if (!b) return fail(r, 0xA3);
    if (src_off + static_cast<std::uint64_t>(length) > b->size()) return fail(r, 0xA7);
    mem_.write(conventional(dst_off), std::span<const std::uint8_t>(b->data() + src_off, length));
  } else if (src_handle == 0 && dst_handle == 0) {
    mem_.move(conventional(dst_off), conventional(src_off), length);
  } else {
    // Moves from one extended block to another are not offered and get the same code as an unknown
    // function.
    return fail(r, 0x80);
  }
  r.ax = 1;
}

}  // namespace tarsel::machine
