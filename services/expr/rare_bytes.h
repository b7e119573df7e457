#pragma once
// A first look for a search text before the exact search: the text's
// rarest pair of neighbouring bytes (a letter in both of its cases when the
// search folds case) must appear somewhere in the join of the parts
// searched, or the text cannot occur there. One scan with vector
// instructions looks for the pair; the parts that lie within the record's
// own bytes (the character fields) are looked at in one scan of the span
// that holds them, the others (memo texts, fixed texts) one by one, and the
// pairs that straddle two parts are looked at on their own. Rejecting a
// record here gives the answer the exact search would give, only sooner.
#include <cstddef>
#include <span>
#include <string_view>

namespace tarsel::tables {

// How the scans are made: the widest kind this processor runs, or a named
// one (for the tests and the benchmark, which compare them).
enum class ScanKind { kBest, kPlain, kSse2, kAvx2 };

// True when this processor can scan with `kind`.
bool scan_kind_runs(ScanKind kind);

class RareBytes {
 public:
  // `needle` as the search sees it (upper case already when it folds).
  RareBytes(std::string_view needle, bool upper_case, ScanKind kind = ScanKind::kBest);

  // False only when the needle cannot occur in the join of `parts`;
  // `record` is the stored record the parts may lie in (empty: none).
  bool may_occur(std::span<const std::string_view> parts, std::string_view record) const;

  // One byte looked for: (x | mask) == target matches both cases of a letter.
  struct Probe {
    unsigned char mask = 0;
    unsigned char target = 0;
    bool matches(char c) const { return (static_cast<unsigned char>(c) | mask) == target; }
  };

 private:
  bool pair_in(std::string_view bytes) const;
  bool pair_across(std::span<const std::string_view> parts) const;

  Probe first_, second_;  // the pair, or one byte when the needle has one
  bool pair_ = false;
  bool active_ = false;   // an empty needle is left to the exact search
  ScanKind kind_;
};

}  // namespace tarsel::tables
