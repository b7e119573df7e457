#pragma once
// The runner's resident part in the model's memory: its handlers, the
// buffers DOS is handed pointers to, and every piece of the runner's state
// (block table, plan, medium, vector save and flag tables, the caller's and
// the child's context, the tracker's counters), with the runner's own
// stack. It is one contiguous area that moves with its bytes; offsets are
// from its current segment, which is the runner's data segment while it
// runs.
#include <cstdint>

#include "platform/machine/machine.h"

namespace tarsel::runner {

namespace resident {
// Code the vectors point at.
inline constexpr std::uint16_t kNullHandler = 0x0000;      // IRET
inline constexpr std::uint16_t kCriticalHandler = 0x0004;  // MOV AL,n; IRET (n from the DOS version)
inline constexpr std::uint16_t kTrackerHook = 0x0008;      // INT 21h while the child runs
inline constexpr std::uint16_t kAbortHook = 0x000C;        // INT 09h while the child runs
// Buffers handed to DOS, drivers and the companion.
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
// Termination tracking.
inline constexpr std::uint16_t kTermCount = 0x0570;     // word
inline constexpr std::uint16_t kTermToggle = 0x0572;    // byte: a termination was seen
inline constexpr std::uint16_t kTermPending = 0x0573;   // byte: code of the latest one
inline constexpr std::uint16_t kTermPrevious = 0x0574;  // byte: code of the one before
inline constexpr std::uint16_t kMarker = 0x0578;        // 8 bytes: set up once
// Settings, one byte each: XMS allowed, expanded memory allowed, companion
// handlers, overwrite a named swap file, copy free blocks, restore drive and
// directory, save and restore the screen.
inline constexpr std::uint16_t kSettings = 0x0580;  // 7 bytes
// The caller's context.
inline constexpr std::uint16_t kCallerDta = 0x0588;          // far pointer
inline constexpr std::uint16_t kCallerVideoMode = 0x058C;    // byte
inline constexpr std::uint16_t kCallerColumns = 0x058D;      // byte
inline constexpr std::uint16_t kCallerPage = 0x058E;         // byte
inline constexpr std::uint16_t kCallerCursor = 0x0590;       // word
inline constexpr std::uint16_t kCallerCursorShape = 0x0592;  // word
inline constexpr std::uint16_t kDosMajor = 0x0594;           // byte
inline constexpr std::uint16_t kInDos = 0x0596;              // far pointer
// During the child.
inline constexpr std::uint16_t kSavedInt21 = 0x059C;      // far pointer
inline constexpr std::uint16_t kSavedInt09 = 0x05A0;      // far pointer
inline constexpr std::uint16_t kExecStack = 0x05A4;       // far pointer: SS:SP at the EXEC call
inline constexpr std::uint16_t kChildDrive = 0x05A8;      // byte
inline constexpr std::uint16_t kChildDirectory = 0x05AA;  // 66 bytes: "\" and the path DOS gives
// Under DOS 3.0 and later: the PSP's fields kept around the child.
inline constexpr std::uint16_t kPspStackSave = 0x05EC;      // double word at PSP:2Eh
inline constexpr std::uint16_t kPspHandleCount = 0x05F0;    // word at PSP:32h
inline constexpr std::uint16_t kPspHandlePointer = 0x05F2;  // far pointer at PSP:34h
inline constexpr std::uint16_t kPspSegment = 0x05F6;        // word: the application's PSP
// Block table: 80 slots of 8 bytes (MCB segment, owner, size, mark).
inline constexpr std::uint16_t kBlocks = 0x0600;
inline constexpr std::uint16_t kBlockSlotBytes = 8;
inline constexpr std::uint16_t kBlockCount = 0x0880;      // word
inline constexpr std::uint16_t kChainContinues = 0x0882;  // byte
inline constexpr std::uint16_t kCopiedOut = 0x0883;       // byte
// Plan.
inline constexpr std::uint16_t kPlanNeed = 0x0884;        // word N
inline constexpr std::uint16_t kPlanTotal = 0x0886;       // double word T
inline constexpr std::uint16_t kPlanKept = 0x088A;        // word
inline constexpr std::uint16_t kPlanCopied = 0x088C;      // word
inline constexpr std::uint16_t kPlanFirst = 0x088E;       // word F
inline constexpr std::uint16_t kPlanRelocate = 0x0890;    // byte
inline constexpr std::uint16_t kPlanRelocation = 0x0892;  // word D
inline constexpr std::uint16_t kPlanSize = 0x0894;        // word R
inline constexpr std::uint16_t kPlanEnd = 0x0896;         // word E
// Medium.
inline constexpr std::uint16_t kMediumKind = 0x0898;       // byte
inline constexpr std::uint16_t kExplicitlyNamed = 0x0899;  // byte
inline constexpr std::uint16_t kMoreCandidates = 0x089A;   // byte
inline constexpr std::uint16_t kSwapDrive = 0x089B;        // byte: letter
inline constexpr std::uint16_t kXmsEntry = 0x089C;         // far pointer
inline constexpr std::uint16_t kXmsHandle = 0x08A0;        // word
inline constexpr std::uint16_t kPosition = 0x08A2;         // double word (paragraphs)
inline constexpr std::uint16_t kEmsFrame = 0x08A6;         // word
inline constexpr std::uint16_t kEmsHandle = 0x08A8;        // word
inline constexpr std::uint16_t kEmsPage = 0x08AA;          // word
inline constexpr std::uint16_t kEmsOffset = 0x08AC;        // word (paragraphs)
inline constexpr std::uint16_t kFileHandle = 0x08AE;       // word
inline constexpr std::uint16_t kNamePlace = 0x08B0;        // word: where a generated name goes
// Vector guard.
inline constexpr std::uint16_t kVectorsChanged = 0x08B4;  // byte
inline constexpr std::uint16_t kPicMask = 0x08B5;         // byte
inline constexpr std::uint16_t kPicMaskSaved = 0x08B6;    // byte
inline constexpr std::uint16_t kTarget = 0x08B8;          // far pointer
inline constexpr std::uint16_t kVectorSave = 0x08C0;      // 256 far pointers
inline constexpr std::uint16_t kVectorFlags = 0x0CC0;     // 256 words
// The runner's own stack.
inline constexpr std::uint16_t kStack = 0x0EC0;  // 400 bytes
inline constexpr std::uint16_t kStackTop = kStack + 400;
// Last, in the part's last paragraph: what the copy at the relocation place
// needs to find home and what the call hands back after coming home.
inline constexpr std::uint16_t kHome = 0x1050;           // word: home segment
inline constexpr std::uint16_t kLastInnerExit = 0x1052;  // word
inline constexpr std::uint16_t kCallerStack = 0x1054;    // far pointer: SS:SP
inline constexpr std::uint16_t kCallerDs = 0x1058;       // word
inline constexpr std::uint16_t kBytes = 0x105A;
// Its size in paragraphs: bytes / 16 + 1.
inline constexpr std::uint16_t kParagraphs = kBytes / 16 + 1;
inline constexpr std::uint16_t kScratchBytes = 0x40;
inline constexpr std::uint16_t kDirectoryBytes = 66;

static_assert(kStackTop == kHome, "the stack runs up to the last paragraph's fields");
static_assert(kHome % 16 == 0 && kBytes % 16 != 0,
              "the last paragraph of R holds live state, so a move one paragraph short loses it");
}  // namespace resident

// Writes the resident part at the application's home segment the first
// time (the handlers, the signatures, the settings, "C:\COMMAND.COM", no
// inner exit code).
void install_resident_part(machine::Machine& m);

}  // namespace tarsel::runner
