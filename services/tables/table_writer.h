#pragma once
// Writes a new dBASE III table (and its memo file when it has memo fields)
// from scratch, record after record through large buffers: the tool that
// generates catalogues for tests, benchmarks and the demo. The header's
// record count is written by finish(); the files are flushed to disk.
//
//   TableWriter w;
//   w.create(dir / "TARSEL.DBF", fields);
//   w.set("NAME", Value::text("Chess")); w.set("DESCRIPTIO", Value::text("..."));
//   w.add_record();
//   w.finish();
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/dbf_header.h"
#include "services/tables/value.h"

namespace tarsel::tables {

class TableWriter {
 public:
  // The memo file is `dbf` with the extension ".DBT" (same case as ".DBF").
  Status create(const std::filesystem::path& dbf, std::vector<DbfField> fields, Date today = Date());
  const DbfHeader& header() const { return header_; }

  // Fills a field of the record being built (names without regard to case).
  void set(std::string_view field, const Value& value);
  void set(int field, const Value& value);
  void set_deleted(bool deleted) { record_[0] = deleted ? '*' : ' '; }
  // Writes the record being built and starts a blank one.
  void add_record();
  Status finish();

  static std::filesystem::path memo_path_for(const std::filesystem::path& dbf);

 private:
  std::filesystem::path dbf_path_;
  DbfHeader header_;
  std::ofstream dbf_;
  std::ofstream memo_;
  std::uint32_t next_block_ = 1;
  std::string record_;
  std::vector<char> dbf_buffer_, memo_buffer_;
};

}  // namespace tarsel::tables
