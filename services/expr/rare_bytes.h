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
//
// A text that ends at its first end byte (a memo) can be scanned for its
// end and for the pair at once, so that its bytes are read only once.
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

  // Whether the pair occurs in `bytes` (false only when it surely does not).
  bool pair_in(std::string_view bytes) const;
  // Whether the pair straddles two neighbouring non-empty parts of the join.
  bool pair_across(std::span<const std::string_view> parts) const;

  // Where `end` first stands in `bytes` (npos: nowhere), and whether the
  // pair may occur before it. When may_hold is true the scan stopped there
  // and `end` is npos; when it is false, the pair is in no byte before
  // `end` (in none of `bytes` when `end` is npos).
  struct TextEnd {
    std::size_t end = std::string_view::npos;
    bool may_hold = false;
  };
  TextEnd scan_to_end(std::string_view bytes, char end) const;

  // False for an empty needle, which is left to the exact search.
  bool active() const { return active_; }

  // One byte looked for: (x | mask) == target matches both cases of a letter.
  struct Probe {
    unsigned char mask = 0;
    unsigned char target = 0;
    bool matches(char c) const { return (static_cast<unsigned char>(c) | mask) == target; }
  };

 private:
  Probe first_, second_;  // the pair, or one byte when the needle has one
  bool pair_ = false;
  bool active_ = false;   // an empty needle is left to the exact search
  ScanKind kind_;
};

}  // namespace tarsel::tables
