/*
 * Pins the exact texts and choices of the catalogue helpers: the edition test, the index key
 * expressions with their order, and the address remarks. Two tests run a table of inputs and print
 * the failing input; the others compare single results.
 */
#include <gtest/gtest.h>

#include "app/catalogue/address_remark.h"
#include "app/catalogue/index_files.h"
#include "app/catalogue/settings.h"

namespace tarsel::catalogue {
namespace {

TEST(Edition, OmnibusIsAPrefixComparison) {
  struct Case {
    const char* database;
    bool omnibus;
  } const kCases[] = {
      {"Tarsel", false},  {"OMNIBUS", true}, {"OMNIBUS2", true}, {"OMNIBUSES", true},
      {"Omnibus", false}, {"OMNIBU", false}, {"", false},        {" OMNIBUS", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(is_omnibus(c.database), c.omnibus) << c.database;
}

// A name that merely begins with OMNIBUS switches the key expression, while the file name stays
// DBTYPES.NTX.
TEST(Edition, TypesIndexKeyFollowsTheEdition) {
  EXPECT_EQ(types_index("Tarsel").expression, "uppe(type)");
  EXPECT_EQ(types_index("OMNIBUS CD").expression, "library+uppe(type)");
  EXPECT_EQ(types_index("OMNIBUS CD").file, "DBTYPES.NTX");
}

// Joining file and expression into one string lets a single comparison catch a changed text, a
// missing index or a different order.
TEST(IndexFiles, CatalogueIndexesInBuildOrder) {
  std::string got;
  for (const auto& index : catalogue_indexes())
    got += std::string(index.file) + "=" + std::string(index.expression) + ";";
  EXPECT_EQ(got,
            "TYPE.NTX=uppe(type);NAME.NTX=uppe(name);VENDOR.NTX=uppe(vendor);LIBNAME.NTX=catname;"
            "RELDATE.NTX=reldate;ADDDATE.NTX=adddate;");
}

// Nothing is trimmed or folded: " N" starts with a blank and "n" is lower case, so both give the
// blank remark, while "Nope" counts as N.
TEST(AddressRemark, OnlyTheFirstUpperCaseLetterCounts) {
  struct Case {
    const char* good_address;
    const char* remark;
  } const kCases[] = {
      {"Y", "                             "},    {"N", "Last known data for vendor   "},
      {"M", "Moved, no forwarding address "},    {"U", "Vendor unknown to Post Office"},
      {"Nope", "Last known data for vendor   "}, {"y", "                             "},
      {"n", "                             "},    {" N", "                             "},
      {"", "                             "},     {"X", "                             "},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(address_remark(c.good_address), c.remark) << c.good_address;
    EXPECT_EQ(address_remark(c.good_address).size(), 29u);
  }
}

}  // namespace
}  // namespace tarsel::catalogue
