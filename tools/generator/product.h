#pragma once
// One product of the catalogue as the generators write it: every field of
// the catalogue table, texts as stored, dates as YYYYMMDD (empty for a
// blank date), and the deleted mark.
#include <string>
#include <vector>

#include "services/tables/dbf_header.h"
#include "services/tables/table_writer.h"

namespace tarsel::generator {

struct Product {
  std::string name{};
  std::string vendor{};
  std::string catname{};
  std::string type = "Shareware";
  std::string reldate{};
  std::string adddate{};
  std::string goodaddres = "Y";
  std::string description{};
  std::string advert{};
  std::string address1{}, address2{}, address3{}, country{}, phones{}, web{}, price{};
  double filesize = 0;
  double disknum = 1;
  bool deleted = false;
};

// The fields of the catalogue table: NAME C31, VENDOR C30, ADDRESS1-3 C30,
// COUNTRY C15, PHONES C40, WEB C40, GOODADDRES C1, CATNAME C8, TYPE C10,
// PRICE C10, FILESIZE N8, DISKNUM N3, RELDATE D, ADDDATE D, DESCRIPTIO M,
// ADVERT M.
std::vector<tables::DbfField> catalogue_fields();

// Fills the writer's current record with the product (add_record() then
// writes it).
void set_product(tables::TableWriter& writer, const Product& product);

}  // namespace tarsel::generator
