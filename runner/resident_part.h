#pragma once
// The runner's resident part in the model's memory: the handlers that
// vectors point at, the buffers DOS is handed pointers to, the tracker's
// counters and the runner's own stack. It is one contiguous area that moves
// with its bytes; offsets are from its current segment.
#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

namespace tarsel::runner {

namespace resident {
inline constexpr std::uint16_t kNullHandler = 0x0000;       // IRET
inline constexpr std::uint16_t kCriticalHandler = 0x0004;   // MOV AL,n; IRET
inline constexpr std::uint16_t kTrackerHook = 0x0008;       // INT 21h while the child runs
inline constexpr std::uint16_t kAbortHook = 0x000C;         // INT 09h while the child runs
inline constexpr std::uint16_t kNoticeSignature = 0x0010;   // "Quenaro", 7 bytes
inline constexpr std::uint16_t kServiceSignature = 0x0018;  // "TSRINT()", 8 bytes
inline constexpr std::uint16_t kIdentification = 0x0020;    // 16 bytes
inline constexpr std::uint16_t kExecBlock = 0x0030;         // 14 bytes
inline constexpr std::uint16_t kMoveDescriptor = 0x0040;    // 16 bytes
inline constexpr std::uint16_t kComspec = 0x0050;           // 80 bytes
inline constexpr std::uint16_t kTail = 0x00A0;              // 128 bytes
inline constexpr std::uint16_t kDta = 0x0120;               // 128 bytes
inline constexpr std::uint16_t kSwapPath = 0x01A0;          // 132 bytes
inline constexpr std::uint16_t kPageMap = 0x0230;           // 256 bytes
inline constexpr std::uint16_t kSwapList = 0x0330;          // 256 bytes
inline constexpr std::uint16_t kHandleCopy = 0x0430;        // 255 bytes
inline constexpr std::uint16_t kScratch = 0x0530;           // 64 bytes (current directory, messages)
inline constexpr std::uint16_t kTermCount = 0x0570;         // word
inline constexpr std::uint16_t kTermToggle = 0x0572;        // byte: a termination was seen
inline constexpr std::uint16_t kTermPending = 0x0573;       // byte: code of the latest one
inline constexpr std::uint16_t kTermPrevious = 0x0574;      // byte: code of the one before
inline constexpr std::uint16_t kLastInnerExit = 0x0576;     // word
inline constexpr std::uint16_t kMarker = 0x0578;            // 8 bytes: set up once
inline constexpr std::uint16_t kStack = 0x0580;             // 400 bytes
inline constexpr std::uint16_t kBytes = 0x0710;
// Its size in paragraphs: bytes / 16 + 1.
inline constexpr std::uint16_t kParagraphs = kBytes / 16 + 1;
inline constexpr std::uint16_t kScratchBytes = 0x40;
}  // namespace resident

// Writes the resident part at the application's home segment the first
// time (the handlers, the signatures, "C:\COMMAND.COM", no inner exit code).
void install_resident_part(machine::Machine& m);

machine::FarPtr at(std::uint16_t seg, std::uint16_t offset);

}  // namespace tarsel::runner
