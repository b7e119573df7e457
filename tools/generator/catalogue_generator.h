#pragma once
// Generates catalogue tables of any size with the fields of the fixture
// catalogue (NAME C31, VENDOR C30, ADDRESS1-3 C30, COUNTRY C15, PHONES C40,
// WEB C40, GOODADDRES C1, CATNAME C8, TYPE C10, PRICE C10, FILESIZE N8,
// DISKNUM N3, RELDATE D, ADDDATE D, DESCRIPTIO M, ADVERT M), filled with
// plausible words from a fixed seed, so the same call always writes the
// same bytes. Benchmarks use it for a million records; the demo generator
// for a small catalogue.
#include <cstdint>
#include <string>
#include <filesystem>
#include <vector>

#include "platform/status.h"
#include "tools/generator/product.h"

namespace tarsel::generator {

// The shape of the generated data. kDemo: descriptions of 120 to 360
// bytes, twelve type codes. kWide: descriptions of 2 to 8 KB and
// kWideTypes type codes. Both spread the products over disks 0 to 999.
enum class Shape { kDemo, kWide };
inline constexpr std::uint32_t kWideTypes = 600;

struct CatalogueOptions {
  Shape shape = Shape::kDemo;
  std::uint32_t records = 1000;
  std::uint64_t seed = 1;
  // One record in `advert_every` has an ADVERT memo; every record has a
  // DESCRIPTIO memo.
  std::uint32_t advert_every = 3;
  // One record in `deleted_every` is marked deleted (0: none).
  std::uint32_t deleted_every = 0;
};

// Writes `dbf` and its memo file (same base name, ".DBT").
Status write_catalogue(const std::filesystem::path& dbf, const CatalogueOptions& options);

// The type codes the products of a shape are given, in the order the
// file-type table of that shape lists them.
std::vector<std::string> type_codes(Shape shape);

}  // namespace tarsel::generator
