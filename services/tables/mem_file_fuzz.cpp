// Fuzzes the variable-file reader: the input is a variable file image,
// decoded into a memory that already holds a public value and a private one
// (so that assignments over both kinds are reached). The values it assigned
// are saved again, and that file must read back into the same file: what
// the reader accepts, the writer keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/tables/mem_file.h"

namespace {

tarsel::tables::Memory starting_memory() {
  tarsel::tables::Memory memory;
  memory.declare_public("DEFZIP");
  memory.set("DEFDIR", tarsel::tables::Value::text("C:\\"));
  return memory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarsel::tables::Memory memory = starting_memory();
  tarsel::tables::decode_variables(std::string_view(reinterpret_cast<const char*>(data), size), memory);
  const std::string saved = tarsel::tables::encode_variables(memory, "*");

  tarsel::tables::Memory again = starting_memory();
  tarsel::tables::decode_variables(saved, again);
  if (tarsel::tables::encode_variables(again, "*") != saved) std::abort();
  return 0;
}
