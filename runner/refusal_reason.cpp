/*
 * Turns a nonzero result code of a child call into a phrase for the user. Codes above FFh may
 * carry an interrupt vector and are looked at first; the rest go through a switch over the
 * runner's own codes and DOS load errors.
 */
#include "runner/refusal_reason.h"

#include <cstdio>

#include "runner/chain_walk.h"
#include "runner/child_runner.h"
#include "runner/command_processor_path.h"
#include "runner/swap_file.h"

namespace tarsel::runner {

namespace {

// Interrupt vector n that cannot be made safe: 13 + 256 x n.
constexpr int kUnsafeVector = 13;

std::string vector_text(int vector) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02Xh", vector & 0xFF);
  return std::string("interrupt vector ") + hex + " cannot be made safe";
}

}  // namespace

std::string refusal_reason(int result_code) {
  // The vector is in the high part: 8461 is 13 + 256 x 33, which gives "21h". A plain 13 is not
  // above FFh and goes on to the switch.
  if (result_code > 0xFF && result_code % 256 == kUnsafeVector) return vector_text(result_code / 256);
  switch (result_code) {
    // Runner constants and bare DOS numbers share this switch, so a new constant must not equal
    // another label.
    case kProcessorNotFound:
      return "the command processor was not found (COMSPEC)";
    case kNotEnoughMemory:
      return "not enough memory for the command processor";
    case kChainInvalid:
      return "the memory chain is damaged";
    case kChainTooLong:
      return "the memory chain has too many blocks";
    case kHandleTableTooLarge:
      return "too many open files";
    case kSwapDriveFull:
      return "too little room for the swap file";
    case kSwapDriveInvalid:
      return "the swap drive is not valid";
    case kSwapWriteFailed:
      return "the swap file could not be written";
    case kNoSwapLocation:
      return "no place to swap the program out";
    case kSwapFileExists:
      return "the swap file is there already";
    case 1:  // the load function itself refused, as under a DOS that lacks it
      return "this DOS cannot load the command processor";
    // DOS errors 2 and 3, file and path not found, get the same text as the runner's own failed
    // lookup.
    case 2:
    case 3:
      return "the command processor was not found (COMSPEC)";
    case 5:
      return "the command processor may not be run";
    default:
      break;
  }
  // Codes without a text of their own keep their number in the message.
  return "the command processor could not be loaded (DOS error " + std::to_string(result_code) + ")";
}

}  // namespace tarsel::runner
