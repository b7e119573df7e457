/*
 * Supplies the generated benchmark catalogue and writes it only when the stamp in GENERATED
 * differs from the wanted options. The record count comes from the environment and replaces the
 * one the caller passed. The tables are written before the stamp, so a first generation that
 * breaks off leaves no stamp and is done again.
 */
#include "tests/support/bench_catalogue.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "services/tables/table_writer.h"

namespace tarsel::testing {
namespace {

namespace fs = std::filesystem;

std::uint32_t bench_records() {
  // Just an unset variable gives the default; a text that does not start with a number gives 0.
  const char* n = std::getenv("TARSEL_BENCH_RECORDS");
  return n ? static_cast<std::uint32_t>(std::strtoul(n, nullptr, 10)) : 1000000u;
}

fs::path bench_dir(std::string_view default_name) {
  const char* d = std::getenv("TARSEL_BENCH_DIR");
  return d ? fs::path(d) : fs::temp_directory_path() / std::string(default_name);
}

// "Commercial" fills the ten characters of TYPE exactly; a longer type name needs a wider field.
void write_types(const fs::path& dir) {
  tables::TableWriter w;
  if (!w.create(dir / "DBTYPES.DBF", {{"TYPE", 'C', 10, 0, 0}, {"DEFINITION", 'M', 10, 0, 0}}).ok())
    std::abort();
  for (const char* t : {"Shareware", "Freeware", "PD", "Demo", "Commercial", "Crippled", "Beta", "Nagware",
                        "Postcard", "Donation", "Trial", "Lite"}) {
    w.set("TYPE", tables::Value::text(t));
    w.set("DEFINITION", tables::Value::text(std::string("Products of type ") + t));
    w.add_record();
  }
  if (!w.finish().ok()) std::abort();
}

}  // namespace

BenchCatalogue bench_catalogue(std::string_view default_name, generator::CatalogueOptions options) {
  options.records = bench_records();
  BenchCatalogue c{bench_dir(default_name)};
  fs::create_directories(c.dir);
  // The record count on the first line (the baseline scripts read it), the
  // other options on the second.
  const std::string stamp = std::to_string(options.records) + "\n" + std::to_string(options.seed) + " " +
                            std::to_string(options.advert_every) + " " +
                            std::to_string(options.deleted_every) + "\n";
  // A missing marker reads as an empty string, which cannot equal a stamp, so the catalogue is
  // generated.
  std::ifstream marker(c.dir / "GENERATED");
  const std::string have((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>());
  if (have != stamp) {
    if (!generator::write_catalogue(c.dir / "TARSEL.DBF", options).ok()) std::abort();
    write_types(c.dir);
    std::ofstream(c.dir / "GENERATED") << stamp;
    c.generated_now = true;
  }
  return c;
}

}  // namespace tarsel::testing
