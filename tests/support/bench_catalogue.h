#pragma once
// The generated catalogue that benchmarks run on: TARSEL.DBF/.DBT and a
// file-type table of the twelve usual types, written once into
// $TARSEL_BENCH_DIR (default: `default_name` in the system's temporary
// directory) and reused by later runs while its size ($TARSEL_BENCH_RECORDS,
// default 1,000,000) and options stay the same.
#include <filesystem>
#include <string_view>

#include "tools/generator/catalogue_generator.h"

namespace tarsel::testing {

struct BenchCatalogue {
  std::filesystem::path dir;
  bool generated_now = false;  // written by this call, not found from an earlier run
};

BenchCatalogue bench_catalogue(std::string_view default_name, generator::CatalogueOptions options);

}  // namespace tarsel::testing
