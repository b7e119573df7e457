#pragma once
// What the rows of a conversion held that the user is told at its end, on
// standard error: CSV cells that spreadsheet programs take as formulas, NUL
// bytes in CSV cells, and fields of the columnar and delimited forms whose
// control bytes were written as blanks. Each thread counts its own rows;
// the counts are summed as the chunks are written.
#include <cstdint>

namespace tarsel::convert {

struct RowNotes {
  std::uint64_t formula_cells = 0;   // begin with =, +, -, @, a tab or a CR and are no number
  std::uint64_t nul_bytes = 0;       // in CSV cells (dropped with --spreadsheet-safe)
  std::uint64_t fields_blanked = 0;  // columnar and delimited fields

  RowNotes& operator+=(const RowNotes& other) {
    formula_cells += other.formula_cells;
    nul_bytes += other.nul_bytes;
    fields_blanked += other.fields_blanked;
    return *this;
  }
};

}  // namespace tarsel::convert
