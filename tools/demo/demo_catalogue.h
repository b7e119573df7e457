#pragma once
// The products of the demo disc: a fixed list built from a seed, so that
// every run writes the same disc. Names, vendors and addresses vary; a few
// products are not on the disc (blank CATNAME) and a few have disk number 0.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarsel::demo {

struct DemoProduct {
  std::string name, vendor, address1, address2, address3, country, phones, web, goodaddres;
  std::string catname, type, price;
  double filesize = 0, disknum = 0;
  std::string reldate, adddate;  // YYYYMMDD
  std::string description, advert;
};

struct FileType {
  std::string type;
  std::string definition;
};

const std::vector<FileType>& demo_file_types();
std::vector<DemoProduct> demo_products(std::size_t count, std::uint64_t seed = 1);

// TARSEL.DBF/.DBT with these products, and DBTYPES.DBF/.DBT with the types.
Status write_demo_tables(const std::filesystem::path& dir, const std::vector<DemoProduct>& products);
Status write_types_table(const std::filesystem::path& dir);

}  // namespace tarsel::demo
