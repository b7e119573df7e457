// Fuzzes the variable-file reader: the input is a variable file image,
// decoded into a memory that already holds a public value and a private one
// (so that assignments over both kinds are reached), and the values it
// assigned are read back and saved again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/tables/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarsel::tables::Memory memory;
  memory.declare_public("DEFZIP");
  memory.set("DEFDIR", tarsel::tables::Value::text("C:\\"));
  tarsel::tables::decode_variables(std::string_view(reinterpret_cast<const char*>(data), size), memory);
  (void)tarsel::tables::encode_variables(memory, "*");
  return 0;
}
