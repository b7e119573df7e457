#pragma once
// What a conversion found wrong in the values it wrote, summed over its
// records (each thread's, joined in any order): values not in dBASE form,
// which are written as null, with the first of them; records whose memos
// could not be read in full; and bytes of texts that the code page does not
// define, written as U+FFFD. The same things the damage report lists one
// by one.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/convert/record_cells.h"

namespace tarsel::convert {

struct ValueNotes {
  std::uint64_t bad_values = 0;
  std::uint32_t first_record = 0;  // of the first bad value
  int first_field = -1;
  std::string_view first_what;
  std::uint64_t memos_unread = 0;
  std::uint64_t undefined_bytes = 0;

  // The values of record `recno` as just decoded.
  void note(std::uint32_t recno, const RecordCells& cells);
  // Adds the notes of other records (the first bad value is the one of
  // the lower record).
  void join(const ValueNotes& other);
};

}  // namespace tarsel::convert
