/*
 * Writes small tables through TableWriter and sets up a context that has them open. A table is
 * made by create(), then field values and add_record() for each record, then finish().
 * open_catalogue uses bare file names, so the tables must have been written, and the context's
 * current directory must be theirs, before it is called.
 */
#include "tests/support/small_catalogue.h"

#include <algorithm>
#include <stdexcept>

#include "services/tables/table_writer.h"
#include "tools/generator/product.h"

namespace tarsel::testing {
namespace {

using tables::Value;

// Turns a failed status into an exception, so a test stops at the table that could not be written
// instead of failing later for a less obvious reason.
void check(const Status& s) {
  if (!s.ok()) throw std::runtime_error("writing a test table: " + s.message());
}

}  // namespace

void write_products(const std::filesystem::path& dir, const std::vector<Product>& products,
                    const std::string& table, const std::vector<std::string>& left_out) {
  std::vector<tables::DbfField> fields = generator::catalogue_fields();
  // The fields are dropped from the structure before the table is created. Names must match
  // exactly, including case; a name in left_out that matches no field has no effect.
  std::erase_if(fields, [&](const tables::DbfField& f) {
    return std::find(left_out.begin(), left_out.end(), std::string(f.name)) != left_out.end();
  });
  tables::TableWriter w;
  // A fixed date keeps the table independent of the day the test runs.
  check(w.create(dir / (table + ".DBF"), fields, *tables::Date::from_ymd(2026, 12, 1)));
  for (const Product& p : products) {
    generator::set_product(w, p);
    w.add_record();
  }
  check(w.finish());
}

void write_small_catalogue(const std::filesystem::path& dir, const std::vector<Product>& products,
                           const std::vector<std::string>& types) {
  write_products(dir, products);
  tables::TableWriter w;
  // TYPE is a character field of width 10, which the longest default type, "Shareware", fits with
  // one to spare. DEFINITION is a memo field, so its text goes into the .DBT file.
  check(w.create(dir / "DBTYPES.DBF", {{"TYPE", 'C', 10, 0, 0}, {"DEFINITION", 'M', 10, 0, 0}},
                 *tables::Date::from_ymd(2026, 12, 1)));
  for (const std::string& t : types) {
    w.set("TYPE", Value::text(t));
    w.set("DEFINITION", Value::text("Products of type " + t + "."));
    w.add_record();
  }
  check(w.finish());
}

void open_catalogue(Context& ctx) {
  tables::Memory& memory = ctx.db.memory();
  // All ten names are declared, but only six get a value below. A test that depends on DEFZIP,
  // DEFZIPDRIV, DEFWORK or DEFZIPDIR has to set it itself.
  for (const char* name : {"NORM", "HI", "REVERSE", "DATABASE", "TITLE", "CNOTICE", "DEFZIP", "DEFZIPDRIV",
                           "DEFWORK", "DEFZIPDIR"})
    memory.declare_public(name);
  memory.set("NORM", Value::text("w/b"));
  memory.set("HI", Value::text("+gr/b"));
  memory.set("REVERSE", Value::text("n/w"));
  memory.set("DATABASE", Value::text("Tarsel"));
  memory.set("TITLE", Value::text("Tarsel Utility Directory"));
  memory.set("CNOTICE", Value::text(", (c) 2026 Tarsel"));
  ctx.db.set_exact(false);
  // use() opens a table in the work area selected last, so each select() must stay ahead of its
  // use(). The final select(1) makes the catalogue current again.
  ctx.db.select(1);
  ctx.db.use("TARSEL.DBF", "DBUTIL");
  ctx.db.select(2);
  ctx.db.use("DBTYPES.DBF");
  ctx.db.select(1);
  ctx.console.set_color("w/b");
}

}  // namespace tarsel::testing
