#pragma once
// The extended memory driver of the model: entry point functions 00h
// (version), 09h (allocate), 0Ah (free) and 0Bh (move), on blocks held by
// the host. Presence is answered on INT 2Fh 4300h / 4310h by the machine.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/machine/faults.h"
#include "platform/machine/memory.h"
#include "platform/machine/regs.h"

namespace tarsel::machine {

class XmsDriver {
 public:
  XmsDriver(std::uint32_t kilobytes, std::uint16_t version, Memory& mem, Faults& faults)
      : free_kb_(kilobytes), version_(version), mem_(mem), faults_(faults) {}

  // A far call to the driver's entry point.
  void call(Regs& r);
  std::size_t handles_in_use() const { return blocks_.size(); }
  // The size asked for by the last allocation (function 09h), in KB.
  std::uint16_t last_allocation_kb() const { return last_allocation_kb_; }

 private:
  void allocate(Regs& r);
  void release(Regs& r);
  void move(Regs& r);
  static void fail(Regs& r, std::uint8_t code);

  std::uint32_t free_kb_;
  std::uint16_t version_;
  std::uint16_t last_allocation_kb_ = 0;
  Memory& mem_;
  Faults& faults_;
  std::map<std::uint16_t, std::vector<std::uint8_t>> blocks_;
  std::uint16_t next_handle_ = 1;
};

}  // namespace tarsel::machine
