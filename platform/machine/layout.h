#pragma once
// Where things lie in the model's conventional memory at start, and the
// memory control block helpers. The chain at start: DOS's own area, the root
// command processor (a PSP that names itself as parent), the application's
// environment block, the application's PSP with its program block, and the
// rest of conventional memory as one free block.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/memory.h"

namespace tarsel::machine {

namespace addr {
inline constexpr std::uint16_t kBiosData = 0x0040;  // shift flags at 0040:0017
inline constexpr std::uint16_t kShiftFlagsOffset = 0x0017;
inline constexpr std::uint16_t kDosSegment = 0x0070;  // InDOS byte at 0070:0010
inline constexpr std::uint16_t kInDosOffset = 0x0010;
inline constexpr std::uint16_t kEmsSegment = 0x0080;  // "EMMXXXX0" at 0080:000A when present
inline constexpr std::uint16_t kEmsEntryOffset = 0x0020;
inline constexpr std::uint16_t kXmsSegment = 0x0090;  // driver entry at 0090:0000
inline constexpr std::uint16_t kFirstMcb = 0x0100;
inline constexpr std::uint16_t kDosOwner = 0x0008;
inline constexpr std::uint16_t kRootPsp = 0x0201;
inline constexpr std::uint16_t kRomSegment = 0xF000;  // default handler of vector n at F000:n*16
inline constexpr std::uint16_t kTopOfConventional = 0xA000;
}  // namespace addr

namespace psp {
inline constexpr std::uint16_t kTerminateAddress = 0x0A;
inline constexpr std::uint16_t kParent = 0x16;
inline constexpr std::uint16_t kHandleTable = 0x18;
inline constexpr std::uint16_t kEnvironment = 0x2C;
inline constexpr std::uint16_t kStackSave = 0x2E;
inline constexpr std::uint16_t kHandleCount = 0x32;
inline constexpr std::uint16_t kHandlePointer = 0x34;
inline constexpr std::uint16_t kFcb1 = 0x5C;
inline constexpr std::uint16_t kFcb2 = 0x6C;
inline constexpr std::uint16_t kTail = 0x80;
}  // namespace psp

struct Mcb {
  char signature = 'Z';
  std::uint16_t owner = 0;
  std::uint16_t size = 0;
};
Mcb read_mcb(const Memory& mem, std::uint16_t seg);
void write_mcb(Memory& mem, std::uint16_t seg, Mcb mcb);

struct LayoutConfig {
  std::vector<std::string> environment;  // "NAME=value", in order
  std::string program_path = "C:\\TARSEL\\TARSEL.EXE";
  std::uint16_t program_paragraphs = 0x4000;  // the application's block (256 KB)
  std::uint16_t resident_offset = 0x0800;     // home of the runner's resident part, from PSP + 10h
};

struct Layout {
  std::uint16_t environment = 0;  // segment of the environment block
  std::uint16_t psp = 0;          // the application's PSP
  std::uint16_t program_paragraphs = 0;
  std::uint16_t resident_home = 0;
  std::uint16_t free_mcb = 0;  // the free block after the application at start
};

// Writes the start-up chain, the PSPs, the environment block and the
// application's program image (a fixed byte pattern) into `mem`.
Layout lay_out(Memory& mem, const LayoutConfig& config);

// The byte the application's program image holds at a linear address at
// start (tests compare against it).
std::uint8_t program_image_byte(std::uint32_t linear);

}  // namespace tarsel::machine
