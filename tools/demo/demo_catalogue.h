#pragma once
// The products of the demo disc: a fixed list built from a seed, so that
// every run writes the same disc. Names, vendors and addresses vary; a few
// products are not on the disc (blank CATNAME) and a few have disk number 0.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/status.h"
#include "tools/generator/product.h"

namespace tarsel::demo {

using generator::Product;

struct FileType {
  std::string type;
  std::string definition;
};

const std::vector<FileType>& demo_file_types();
std::vector<Product> demo_products(std::size_t count, std::uint64_t seed = 1);

// TARSEL.DBF/.DBT with these products, and DBTYPES.DBF/.DBT with the types.
Status write_demo_tables(const std::filesystem::path& dir, const std::vector<Product>& products);
Status write_types_table(const std::filesystem::path& dir);
// DBTYPES.DBF/.DBT with these types.
Status write_types_table(const std::filesystem::path& dir, const std::vector<FileType>& types);

}  // namespace tarsel::demo
