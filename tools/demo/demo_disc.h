#pragma once
// Writes a demo disc: OUT/CAT with the catalogue tables, a readme and a
// link named "tarsel" to the program (so that the link's directory is the
// program directory), and OUT/ARCHIVES with a zip archive, made by the
// host's zip program, for most products. Both directories are written anew.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/status.h"
#include "tools/generator/catalogue_generator.h"
#include "tools/generator/product.h"

namespace tarsel::demo {

struct DiscOptions {
  std::filesystem::path out{};
  std::filesystem::path program{};  // the tarsel binary; no link when empty
  std::size_t products = 300;
  // When set: this many generated products and no archives (benchmarks).
  std::uint32_t large = 0;
  // The shape of the generated products.
  generator::Shape shape = generator::Shape::kDemo;
};

Status write_demo_disc(const DiscOptions& options);

// The readme of the catalogue directory: lines ended by CR LF.
std::string readme_text(std::size_t products, const std::filesystem::path& archives);

// The text files packed into one product's archive (name, contents); the
// product with `big` set gets one file larger than 100 KB.
struct ArchiveFile {
  std::string name;
  std::string text;
};
std::vector<ArchiveFile> archive_files(const generator::Product& product, bool big);

// Runs the host's zip program to pack `files` (host paths) into `archive`,
// without a shell. IoError when zip is missing or fails.
Status run_zip(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files);

}  // namespace tarsel::demo
