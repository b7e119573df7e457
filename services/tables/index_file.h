#pragma once
// An index of one table in this system's own file format (written down in
// docs/index_format.md): the key expression text, the key type and width,
// and every record's key in ascending key order, equal keys in record
// order. The keys lie in one contiguous block, so opening an index is one
// read and a seek is a binary search over that block.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_faults.h"
#include "platform/status.h"
#include "services/tables/index_key.h"

namespace tarsel::tables {

class IndexFile {
 public:
  static constexpr char kSignature[9] = "TARSELNX";
  static constexpr std::uint16_t kVersion = 1;
  static constexpr std::size_t kHeaderSize = 32;

  // Sorts `keys`, the keys of records 1..n in record order, each `width`
  // bytes long.
  static IndexFile from_keys(std::string expression, KeyType type, std::size_t width, std::string keys);
  // Reads an index file; a damaged or foreign file is a Corruption.
  static Status read(const std::filesystem::path& path, IndexFile& out);
  // Writes to a temporary file beside `path` and renames it over `path`
  // only when it is complete.
  // Each write asks `faults` (when given) whether it is to fail.
  Status write(const std::filesystem::path& path, platform::FileFaults* faults = nullptr) const;

  const std::string& expression() const { return expression_; }
  KeyType key_type() const { return type_; }
  std::size_t key_width() const { return width_; }
  std::size_t size() const { return recnos_.size(); }
  std::string_view key(std::size_t i) const { return std::string_view(keys_).substr(i * width_, width_); }
  std::uint32_t recno(std::size_t i) const { return recnos_[i]; }

  // The first position whose key, over the length of `prefix`, is not
  // less than `prefix`; size() when there is none.
  std::size_t lower_bound(std::string_view prefix) const;
  bool key_starts_with(std::size_t i, std::string_view prefix) const;
  // The position of a record in key order, or size() when it is not in
  // the index (appended after the index was built).
  std::size_t position_of(std::uint32_t recno) const;

 private:
  std::string expression_;
  KeyType type_ = KeyType::kText;
  std::size_t width_ = 0;
  std::string keys_;
  std::vector<std::uint32_t> recnos_;
  mutable std::vector<std::uint32_t> positions_;  // recno -> position + 1, built on first need
};

}  // namespace tarsel::tables
