#pragma once
// A catalogue written record by record for tests that need particular
// products (names that differ only in case, blank CATNAMEs, dates), with
// the fields of the generated catalogue, and a file-type table; and the
// tables opened in their work areas as the start-up leaves them.
//
//   write_small_catalogue(dir.path(), {{.name = "Alpha", .catname = "ALPHA"},
//                                      {.name = "beta", .reldate = "19991231"}});
//   auto ctx = make_test_context(dir.path());
//   open_catalogue(*ctx);
#include <filesystem>
#include <string>
#include <vector>

#include "services/context.h"
#include "tools/generator/product.h"

namespace tarsel::testing {

using generator::Product;

// Writes TARSEL.DBF/.DBT with `products` in this order (base name `table`
// for other tables, such as MORERECS) into `dir`; the fields named in
// `left_out` are not in the table.
void write_products(const std::filesystem::path& dir, const std::vector<Product>& products,
                    const std::string& table = "TARSEL", const std::vector<std::string>& left_out = {});
// Writes TARSEL.DBF/.DBT and DBTYPES.DBF/.DBT (types given, each with a
// definition) into `dir`.
void write_small_catalogue(const std::filesystem::path& dir, const std::vector<Product>& products,
                           const std::vector<std::string>& types = {"Shareware", "Freeware", "Demo"});

// Opens TARSEL.DBF as DBUTIL in work area 1 and DBTYPES.DBF in work area 2
// from the current directory, sets DATABASE, TITLE and CNOTICE and the
// colour settings, switches exactness off, and leaves work area 1 current.
void open_catalogue(Context& ctx);

}  // namespace tarsel::testing
