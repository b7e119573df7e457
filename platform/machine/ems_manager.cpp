/*
 * Answers INT 67h by dispatching on AH and returning a status there, 0 for success. Page contents
 * sit in host vectors keyed by handle, and one frame in model memory shows a single page at a
 * time. Mapping and restoring a saved map share map_into_frame, which first has unmap_current save
 * the old page.
 */
#include "platform/machine/ems_manager.h"

namespace tarsel::machine {

void EmsManager::call(Regs& r) {
  if (faults_.ems_failing_function && r.ah() == faults_.ems_failing_function) return r.set_ah(0x80);
  switch (r.ah()) {
    case 0x40:
      r.set_ah(status_);
      return;
    case 0x41:
      r.set_ah(0);
      r.bx = kFrameSegment;
      return;
    case 0x43:
      return allocate(r);
    case 0x44:
      return map(r);
    case 0x45:
      return deallocate(r);
    case 0x46:
      r.set_ah(0);
      r.set_al(version_);
      return;
    case 0x4E:
      return page_map(r);
    default:
      r.set_ah(0x84);  // function not defined
  }
}

void EmsManager::allocate(Regs& r) {
  // Recorded before the checks, so a refused request shows here too.
  last_allocation_pages_ = r.bx;
  if (r.bx == 0) return r.set_ah(0x89);
  if (r.bx > free_pages_) return r.set_ah(0x88);
  free_pages_ -= r.bx;
  const auto handle = next_handle_++;
  handles_[handle].assign(r.bx, std::vector<std::uint8_t>(kPageBytes, 0));
  r.set_ah(0);
  r.dx = handle;
}

void EmsManager::unmap_current() {
  if (!frame_holds_page_) return;
  auto it = handles_.find(mapped_handle_);
  if (it != handles_.end()) mem_.read(linear(kFrameSegment), it->second[mapped_page_]);
  // The copy back has to come first, or the page would be stored as FFh.
  mem_.fill(linear(kFrameSegment), kPageBytes, 0xFF);
  mapped_handle_ = mapped_page_ = 0xFFFF;
  frame_holds_page_ = false;
}

void EmsManager::map_into_frame(std::uint16_t handle, std::uint16_t page) {
  // Needed even when the same page is mapped again: its stored copy would otherwise overwrite what
  // was written in the frame.
  unmap_current();
  mem_.write(linear(kFrameSegment), handles_.at(handle)[page]);
  mapped_handle_ = handle;
  mapped_page_ = page;
  frame_holds_page_ = true;
}

void EmsManager::map(Regs& r) {
  if (r.al() != 0) return r.set_ah(0x8B);  // only physical page 0 is modelled
  auto it = handles_.find(r.dx);
  if (it == handles_.end()) return r.set_ah(0x83);
  if (r.bx == 0xFFFF) {
    if (mapped_handle_ == r.dx) unmap_current();
    return r.set_ah(0);
  }
  if (r.bx >= it->second.size()) return r.set_ah(0x8A);
  // Only calls that passed the checks count: from 2, two maps succeed and the third gets 80h.
  if (Faults::fires(faults_.ems_maps_before_failure)) return r.set_ah(0x80);
  map_into_frame(r.dx, r.bx);
  r.set_ah(0);
}

void EmsManager::deallocate(Regs& r) {
  auto it = handles_.find(r.dx);
  if (it == handles_.end()) return r.set_ah(0x83);
  // frame_holds_page_ stays set, so a later unmap has no owner to copy back to but still fills the
  // frame with FFh.
  if (mapped_handle_ == r.dx) mapped_handle_ = mapped_page_ = 0xFFFF;
  free_pages_ += static_cast<std::uint32_t>(it->second.size());
  handles_.erase(it);
  r.set_ah(0);
}

// The saved map is the mapped handle and page of physical page 0.
void EmsManager::page_map(Regs& r) {
  if (r.al() == 0x00) {
    const auto at = linear(r.es, r.di);
    mem_.set_word(at, mapped_handle_);
    mem_.set_word(at + 2, mapped_page_);
    return r.set_ah(0);
  }
  if (r.al() == 0x01) {
    const auto at = linear(r.ds, r.si);
    const std::uint16_t handle = mem_.word(at), page = mem_.word(at + 2);
    auto it = handles_.find(handle);
    // A saved pair that names no existing page, such as 0xFFFF twice, empties the frame and still
    // reports success.
    if (it != handles_.end() && page < it->second.size())
      map_into_frame(handle, page);
    else
      unmap_current();
    return r.set_ah(0);
  }
  r.set_ah(0x8F);
}

}  // namespace tarsel::machine
