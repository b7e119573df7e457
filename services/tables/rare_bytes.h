#pragma once
// A first look for a search text before the exact search: the text's two
// rarest bytes (a letter in both of its cases when the search folds case)
// must each appear somewhere in the parts searched, or the text cannot occur
// in their join. One scan with vector instructions over the bytes looks for
// both at once; the parts that lie within the record's own bytes (the
// character fields) are looked at in one scan of the span that holds them,
// the others (memo texts, fixed texts) one by one. Rejecting a record here
// gives the answer the exact search would give, only sooner.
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

 private:
  // One byte looked for: (x | mask) == target matches both cases of a letter.
  struct Probe {
    unsigned char mask = 0;
    unsigned char target = 0;
  };
  unsigned found_in(std::string_view bytes, unsigned wanted) const;

  Probe probes_[2];
  unsigned all_ = 0;  // bit k set: probes_[k] is looked for
  ScanKind kind_;
};

}  // namespace tarsel::tables
