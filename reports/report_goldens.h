/*
 * Expected bytes are put together from literals and the fixture's description constants, without
 * calling the formatters, so a formatter's mistake cannot reach both sides of a comparison. The
 * two listings come as whole texts; conversion_golden builds a conversion from a line function and
 * a list of record numbers. A changed fixture record must be carried over here by hand.
 */
#pragma once
// The files the reports must write for the fixture catalogue of
// reports_test_support.h, spelled out byte for byte.
#include <string>
#include <vector>

#include "reports/reports_test_support.h"

namespace tarsel::reports::test {

inline std::string pad(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

// Records 2 and 3 have a blank CATNAME and are absent, so Lost gets no banner; deleted record 7 is
// still listed.
inline std::string type_listing_golden() {
  const std::string cont = "\r\n" + run(14, ' ');
  const std::string columns = "\r\nFile Name     Date     Disk#   Description\r\n" + run(78, '-');
  std::string out = "          PD/Shareware File Listings for Tarsel Utility Directory.\r\n" + run(18, ' ') +
                    "Copyright (c) 2026 Tarsel. All rights reserved.\r\n" + run(15, ' ') +
                    "Voice (555) 010-2026      Fax (555) 010-2027";
  out += "\r\n\r\n\r\n" + run(25, '*') + "  Game Files  " + run(39, '*') + columns;
  out += "\r\n" + pad("CHESS.ZIP", 14) + "03/07/95    3    A chess game";
  // A first line holds 45 characters of description: these 45 stay whole, while the 46 of EDIT.ZIP
  // break at their blank.
  out += "\r\n" + pad("NOTLIB.ZIP", 14) + "01/02/03    0    " + kDesc45;
  out += "\r\n" + pad("QUOTE.ZIP", 14) + "06/30/99    1    " + cont + kDescWord50;
  out += "\r\n\r\n\r\n" + run(25, '*') + "  Utility Files  " + run(36, '*') + columns;
  out += "\r\n" + pad("BIGDISK.ZIP", 14) + "12/31/00  ***    " + rep("abcdefghi ", 4);
  // Four ten-character units fit the first line and six each continuation line of 64, so 34 of the
  // 50 units appear.
  for (int i = 0; i < 5; ++i) out += cont + rep("abcdefghi ", 6);
  out += "\r\n" + pad("CONT64.ZIP", 14) + "05/15/98    2    " + run(44, 'p') + " " + cont + run(64, 'q');
  out += "\r\n" + pad("EDIT.ZIP", 14) + "  /  /      1    " + run(40, 'a') + " " + cont + "bbbbb";
  return out;
}

// Ordered by disk, then name, without record 6 on disk 0; descriptions are cut at 65 characters,
// after 13 columns.
inline std::string disk_list_golden() {
  return "\r\n  1 EDIT     " + kDesc46 + "\r\n  1 QUOTE    " + kDescWord50 + "\r\n  2          never listed" +
         "\r\n  2 CONT64   " + kDesc64.substr(0, 65) + "\r\n  3 CHESS    A chess game" +
         "\r\n  5          the only Lost product" + "\r\n*** BIGDISK  " + kDescLong.substr(0, 65) + "\x1A";
}

// Lines of the conversions by record number (1 to 8), without their CR LF.
inline std::string columnar_line(int recno) {
  // Widths 20, 8, 10, 8, 4 and 8 make 58 columns with no separators; record 7's blank FILESIZE
  // becomes 0.0.
  const std::string lines[] = {
      pad("Chess", 20) + pad("CHESS", 8) + pad("Game", 10) + "  1200.0" + "   3" + "19950307",
      pad("Blank cat", 20) + run(8, ' ') + pad("Game", 10) + "   100.0" + "   2" + "19960101",
      pad("Orphan", 20) + run(8, ' ') + pad("Lost", 10) + "    50.0" + "   5" + "19970101",
      pad("Editor", 20) + pad("EDIT", 8) + pad("Utility", 10) + "   300.0" + "   1" + run(8, ' '),
      pad("Big disk", 20) + pad("BIGDISK", 8) + pad("Utility", 10) + "  9000.0" + "1000" + "20001231",
      pad("Not in library", 20) + pad("NOTLIB", 8) + pad("Game", 10) + "    10.0" + "   0" + "20030102",
      pad("  The \"best\" one", 20) + pad("QUOTE", 8) + pad("Game", 10) + "     0.0" + "   1" + "19990630",
      pad("Continuation", 20) + pad("CONT64", 8) + pad("Utility", 10) + "    20.0" + "   2" + "19980515",
  };
  return lines[recno - 1];
}

inline std::string delimited_line(int recno) {
  // Trailing blanks go but leading ones stay, inner quotes are not doubled, and an empty date
  // leaves nothing after the last comma.
  const std::string lines[] = {
      R"("Chess","CHESS","Game",1200.0,3,19950307)",
      R"("Blank cat","","Game",100.0,2,19960101)",
      R"("Orphan","","Lost",50.0,5,19970101)",
      R"("Editor","EDIT","Utility",300.0,1,)",
      R"("Big disk","BIGDISK","Utility",9000.0,1000,20001231)",
      R"("Not in library","NOTLIB","Game",10.0,0,20030102)",
      R"("  The "best" one","QUOTE","Game",0.0,1,19990630)",
      R"("Continuation","CONT64","Utility",20.0,2,19980515)",
  };
  return lines[recno - 1];
}

// The whole file for these records in this order.
template <typename Line>
std::string conversion_golden(Line line, const std::vector<int>& recnos) {
  std::string out;
  for (int r : recnos) out += line(r) + "\r\n";
  // No records means an empty file, without the end mark.
  if (!out.empty()) out += '\x1A';
  return out;
}

inline const std::vector<int> kAllInRecordOrder = {1, 2, 3, 4, 5, 6, 7, 8};
inline const std::vector<int> kLibraryInRecordOrder = {1, 2, 3, 4, 5, 7, 8};
// By TYPE, then CATNAME with blank first: Game 2, 1, 6, 7, Lost 3, Utility 5, 8, 4.
inline const std::vector<int> kAllInTypeOrder = {2, 1, 6, 7, 3, 5, 8, 4};
inline const std::vector<int> kLibraryInTypeOrder = {2, 1, 7, 3, 5, 8, 4};

}  // namespace tarsel::reports::test
