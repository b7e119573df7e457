/*
 * Builds the model's starting memory: a chain of headers and blocks for DOS, the root command
 * processor, the environment, the program and the free rest. Each segment is computed from the
 * size of the block before it, so the steps of lay_out depend on their order. The header accessors
 * fix the byte format that later chain walks rely on.
 */
#include "platform/machine/layout.h"

namespace tarsel::machine {

// A header is the signature byte, the owner word at offset 1 and the size word at offset 3;
// write_mcb must keep the same offsets.
Mcb read_mcb(const Memory& mem, std::uint16_t seg) {
  const auto at = linear(seg);
  return {static_cast<char>(mem.byte(at)), mem.word(at + 1), mem.word(at + 3)};
}

void write_mcb(Memory& mem, std::uint16_t seg, Mcb mcb) {
  const auto at = linear(seg);
  mem.set_byte(at, static_cast<std::uint8_t>(mcb.signature));
  mem.set_word(at + 1, mcb.owner);
  mem.set_word(at + 3, mcb.size);
}

// Depends on the address alone. The shifted term sets apart stretches that would otherwise repeat
// every 256 bytes: address 0 gives 0x0D, address 0x200 gives 0x0C.
std::uint8_t program_image_byte(std::uint32_t linear) {
  return static_cast<std::uint8_t>((linear * 7u + 13u) ^ (linear >> 9));
}

namespace {

// Rounds up: 16 bytes take one paragraph, 17 take two.
std::uint16_t paragraphs_for(std::size_t bytes) { return static_cast<std::uint16_t>((bytes + 15) / 16); }

// Strings, an empty string, then (as from DOS 3.0) a count word and the
// program's own path.
std::vector<std::uint8_t> environment_bytes(const LayoutConfig& config) {
  std::vector<std::uint8_t> out;
  constexpr std::size_t kLimit = 32 * 1024 - 128;
  for (const auto& s : config.environment) {
    // An empty string would read as the end of the block. One that does not fit is skipped, and a
    // shorter one after it may still go in.
    if (s.empty() || out.size() + s.size() + 1 > kLimit) continue;
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  out.push_back(0);
  if (out.size() == 1) out.push_back(0);  // an empty block still ends with two NULs
  out.push_back(1);
  out.push_back(0);
  out.insert(out.end(), config.program_path.begin(), config.program_path.end());
  out.push_back(0);
  return out;
}

// Clears all 256 bytes first, so fields not set below are 0, among them the length byte of the
// command tail. The handle count and pointer must match the table of 20 entries inside this PSP.
void write_psp(Memory& mem, std::uint16_t seg, std::uint16_t parent, std::uint16_t env) {
  const auto at = linear(seg);
  mem.fill(at, 0x100, 0);
  mem.set_byte(at, 0xCD);  // INT 20h
  mem.set_byte(at + 1, 0x20);
  mem.set_far_ptr(at + psp::kTerminateAddress, FarPtr{0x0100, addr::kRootPsp});
  mem.set_word(at + psp::kParent, parent);
  const std::uint8_t handles[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  mem.write(at + psp::kHandleTable, handles);
  mem.set_word(at + psp::kEnvironment, env);
  mem.set_far_ptr(at + psp::kStackSave, FarPtr{0x0FFE, static_cast<std::uint16_t>(seg + 0x10)});
  mem.set_word(at + psp::kHandleCount, 20);
  mem.set_far_ptr(at + psp::kHandlePointer, FarPtr{psp::kHandleTable, seg});
  mem.fill(at + psp::kFcb1 + 1, 11, ' ');
  mem.fill(at + psp::kFcb2 + 1, 11, ' ');
  mem.set_byte(at + psp::kTail + 1, 0x0D);
}

}  // namespace

Layout lay_out(Memory& mem, const LayoutConfig& config) {
  Layout out;
  // DOS's own area and the root command processor.
  write_mcb(mem, addr::kFirstMcb, {'M', addr::kDosOwner, 0x00FF});
  // The first block spans 0x100 paragraphs with its header, so this header has to lie exactly that
  // far above kFirstMcb for a walk to find it.
  write_mcb(mem, addr::kRootPsp - 1, {'M', addr::kRootPsp, 0x00FF});
  write_psp(mem, addr::kRootPsp, addr::kRootPsp, 0);

  const auto env = environment_bytes(config);
  const std::uint16_t env_mcb = addr::kRootPsp + 0x00FF;
  out.environment = static_cast<std::uint16_t>(env_mcb + 1);
  const std::uint16_t env_size = paragraphs_for(env.size());
  // The program's place follows from the environment's size: 40 bytes take 3 paragraphs, which
  // puts the PSP 4 above the environment. It is needed now because the PSP owns the environment
  // block too.
  const std::uint16_t app_mcb = static_cast<std::uint16_t>(out.environment + env_size);
  out.psp = static_cast<std::uint16_t>(app_mcb + 1);
  write_mcb(mem, env_mcb, {'M', out.psp, env_size});
  mem.fill(linear(out.environment), env_size * 16u, 0);
  mem.write(linear(out.environment), env);

  out.program_paragraphs = config.program_paragraphs;
  write_mcb(mem, app_mcb, {'M', out.psp, config.program_paragraphs});
  const auto first = linear(out.psp);
  // The pattern covers the whole block, so the PSP has to be written after it.
  for (std::uint32_t i = 0; i < config.program_paragraphs * 16u; ++i)
    mem.set_byte(first + i, program_image_byte(first + i));
  write_psp(mem, out.psp, addr::kRootPsp, out.environment);

  out.free_mcb = static_cast<std::uint16_t>(out.psp + config.program_paragraphs);
  // The last block ends exactly at kTopOfConventional; the program must leave room for this header
  // below that, or the size would wrap.
  write_mcb(mem, out.free_mcb,
            {'Z', 0, static_cast<std::uint16_t>(addr::kTopOfConventional - out.free_mcb - 1)});
  out.resident_home = static_cast<std::uint16_t>(out.psp + 0x10 + config.resident_offset);
  return out;
}

}  // namespace tarsel::machine
