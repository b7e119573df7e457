/*
 * Defines the layout of the catalogue table and copies one product into a table writer's current
 * record. The layout and the copying meet only through the field names, so a renamed field must
 * change in both places. Numbers are also given their width again when they are stored.
 */
#include "tools/generator/product.h"

namespace tarsel::generator {
namespace {

tables::Value text(const std::string& s) { return tables::Value::text(s); }
tables::Value date(const std::string& yyyymmdd) {
  return tables::Value::date(tables::Date::from_dbf(yyyymmdd));
}

}  // namespace

std::vector<tables::DbfField> catalogue_fields() {
  auto c = [](const char* name, int width) { return tables::DbfField{name, 'C', width, 0, 0}; };
  // A memo field is 10 wide because the record holds only a block number there; the text itself
  // goes to the memo file.
  return {c("NAME", 31),
          c("VENDOR", 30),
          c("ADDRESS1", 30),
          c("ADDRESS2", 30),
          c("ADDRESS3", 30),
          c("COUNTRY", 15),
          c("PHONES", 40),
          c("WEB", 40),
          c("GOODADDRES", 1),
          c("CATNAME", 8),
          c("TYPE", 10),
          c("PRICE", 10),
          {"FILESIZE", 'N', 8, 0, 0},
          {"DISKNUM", 'N', 3, 0, 0},
          {"RELDATE", 'D', 8, 0, 0},
          {"ADDDATE", 'D', 8, 0, 0},
          {"DESCRIPTIO", 'M', 10, 0, 0},
          {"ADVERT", 'M', 10, 0, 0}};
}

void set_product(tables::TableWriter& w, const Product& p) {
  w.set("NAME", text(p.name));
  w.set("VENDOR", text(p.vendor));
  w.set("ADDRESS1", text(p.address1));
  w.set("ADDRESS2", text(p.address2));
  w.set("ADDRESS3", text(p.address3));
  w.set("COUNTRY", text(p.country));
  w.set("PHONES", text(p.phones));
  w.set("WEB", text(p.web));
  w.set("GOODADDRES", text(p.goodaddres));
  w.set("CATNAME", text(p.catname));
  w.set("TYPE", text(p.type));
  w.set("PRICE", text(p.price));
  // The width and decimals repeat those of the field list: 8 digits here, and 3 for DISKNUM, which
  // therefore ends at 999.
  w.set("FILESIZE", tables::Value::number(p.filesize, 8, 0));
  w.set("DISKNUM", tables::Value::number(p.disknum, 3, 0));
  w.set("RELDATE", date(p.reldate));
  w.set("ADDDATE", date(p.adddate));
  w.set("DESCRIPTIO", text(p.description));
  w.set("ADVERT", text(p.advert));
  // Passed on for false as well, so the mark is set from this product either way.
  w.set_deleted(p.deleted);
}

}  // namespace tarsel::generator
