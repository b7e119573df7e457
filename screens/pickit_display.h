#pragma once
// The list of the file-type pick list and the operations that draw it. The
// highlighted type is always the current record of DBTYPES; the list shows
// consecutive records in index order from its top row down.
//
//   PC_DISP(set_to_top)  refills the list from the current record downward
//   PC_HIDSP             shows the definition, then the current row in REVERSE
//   PC_LODSP             the current row back in NORM
//   PC_DETAIL            the definition of the current type, in C_DETAIL
#include <cstdint>
#include <string>

#include "services/context.h"

namespace tarsel::screens {

struct PickList {
  // The list area: rows 2 to 23, codes written at column 2.
  static constexpr int SCRLTOP = 2;
  static constexpr int SCRLBOT = 23;
  static constexpr int SCRLHEIGHT = SCRLBOT - SCRLTOP + 1;
  static constexpr int SCRLLEFT = 2;
  static constexpr int SCRLRIGHT = 19;

  int CURROW = SCRLTOP;        // screen row of the highlighted record
  std::uint32_t FIRSTREC = 0;  // first record in index order
  std::uint32_t LASTREC = 0;   // last record in index order
  std::uint32_t SAVEREC = 0;   // position before a letter jump
  std::string NORM, REVERSE;   // the colour settings in force for this call
  std::string C_DETAIL;        // the colour of the definition text
};

void PC_DISP(Context& ctx, PickList& list, bool set_to_top);
void PC_HIDSP(Context& ctx, const PickList& list);
void PC_LODSP(Context& ctx, const PickList& list);
void PC_DETAIL(Context& ctx, const PickList& list);

}  // namespace tarsel::screens
