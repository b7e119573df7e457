#pragma once
// The expanded memory manager of the model (INT 67h): functions 40h
// (status), 41h (page frame), 43h (allocate), 44h (map), 45h (deallocate),
// 46h (version) and 4Eh 00h/01h (save and restore the page map). Logical
// pages of 16 KB are held by the host; the page frame is the model's memory
// at D000h: mapping a page into physical page 0 copies it there, unmapping
// copies the frame back and leaves it reading FFh, as a window onto no
// memory does. Deallocating a handle leaves a page of it that is mapped in
// the frame, as the managers do: its bytes stay visible until another page
// is mapped there, but belong to no handle any more.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/machine/faults.h"
#include "platform/machine/memory.h"
#include "platform/machine/regs.h"

namespace tarsel::machine {

class EmsManager {
 public:
  static constexpr std::uint16_t kFrameSegment = 0xD000;
  static constexpr std::uint32_t kPageBytes = 16 * 1024;

  EmsManager(std::uint32_t kilobytes, std::uint8_t version, std::uint8_t status, Memory& mem, Faults& faults)
      : free_pages_(kilobytes / 16), version_(version), status_(status), mem_(mem), faults_(faults) {
    mem_.fill(linear(kFrameSegment), kPageBytes, 0xFF);
  }

  void call(Regs& r);
  std::size_t handles_in_use() const { return handles_.size(); }
  // The pages asked for by the last allocation (function 43h).
  std::uint16_t last_allocation_pages() const { return last_allocation_pages_; }
  // The handle and logical page mapped into physical page 0 (0xFFFF: none,
  // or a page of a handle since deallocated).
  std::uint16_t mapped_handle() const { return mapped_handle_; }
  std::uint16_t mapped_page() const { return mapped_page_; }

 private:
  void allocate(Regs& r);
  void map(Regs& r);
  void deallocate(Regs& r);
  void page_map(Regs& r);
  void unmap_current();
  void map_into_frame(std::uint16_t handle, std::uint16_t page);

  std::uint32_t free_pages_;
  std::uint8_t version_, status_;
  std::uint16_t last_allocation_pages_ = 0;
  Memory& mem_;
  Faults& faults_;
  std::map<std::uint16_t, std::vector<std::vector<std::uint8_t>>> handles_;
  std::uint16_t next_handle_ = 1;
  std::uint16_t mapped_handle_ = 0xFFFF;
  std::uint16_t mapped_page_ = 0xFFFF;
  bool frame_holds_page_ = false;  // a page is mapped, perhaps of a deallocated handle
};

}  // namespace tarsel::machine
