/*
 * Looks for a needle first inside each part, then at starts near the end of a part from which a
 * match would run on into the next. With SSE2 the search inside a part filters 16 start positions
 * at a time; otherwise it goes byte by byte. Both use the same Needle comparison, which folds only
 * the searched bytes, so can_occur must first reject needles with lower-case letters.
 */
#include "services/expr/expr_search.h"
#include "util/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarsel::tables {
namespace {

inline bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

class Needle {
 public:
  Needle(std::string_view text, bool upper_case) : text_(text), fold_(upper_case) {}
  std::string_view text() const { return text_; }
  bool folds() const { return fold_; }
  bool byte_matches(char hay, std::size_t k) const { return (fold_ ? util::upper_ascii(hay) : hay) == text_[k]; }
  // Bytes 1 .. size-1 of the needle against hay[0 .. size-1].
  bool rest_matches(const char* hay) const {
    // Starts at 1 because callers have already matched byte 0; a needle of one byte passes at
    // once.
    for (std::size_t k = 1; k < text_.size(); ++k)
      if (!byte_matches(hay[k], k)) return false;
    return true;
  }

 private:
  std::string_view text_;
  bool fold_;
};

bool occurs_scalar(std::string_view hay, const Needle& needle, std::size_t from) {
  const std::size_t m = needle.text().size();
  // Written as a sum because hay.size() - m would wrap around when the text is shorter than the
  // needle.
  for (std::size_t p = from; p + m <= hay.size(); ++p)
    if (needle.byte_matches(hay[p], 0) && needle.rest_matches(hay.data() + p)) return true;
  return false;
}

#if defined(__SSE2__)
// Compares 16 bytes with one needle byte; a letter matches in both cases
// when folding (setting bit 5 maps exactly the two cases of a letter onto
// one value).
struct ByteProbe {
  __m128i mask;
  __m128i target;
  ByteProbe(char c, bool fold) {
    // Only letters may fold: setting the bit for '@' would make it match '`' as well.
    const bool both_cases = fold && is_upper_letter(c);
    mask = _mm_set1_epi8(both_cases ? 0x20 : 0);
    target = _mm_set1_epi8(static_cast<char>(both_cases ? (c | 0x20) : c));
  }
  __m128i test(const char* p) const {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_cmpeq_epi8(_mm_or_si128(block, mask), target);
  }
};

// Tests the first and last needle bytes at 16 start positions at once and
// checks the rest only where both agree.
bool occurs_within(std::string_view hay, const Needle& needle) {
  const std::size_t m = needle.text().size();
  if (hay.size() < m) return false;
  const ByteProbe first(needle.text().front(), needle.folds());
  const ByteProbe last(needle.text().back(), needle.folds());
  const std::size_t last_start = hay.size() - m;
  // With fewer than 16 start positions, a block would read past the end of the text.
  if (last_start < 15) return occurs_scalar(hay, needle, 0);
  const auto block_matches = [&](std::size_t start, unsigned skip) {
    const char* p = hay.data() + start;
    unsigned bits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first.test(p), last.test(p + m - 1))));
    // Clears the start positions that an earlier block has already tested.
    bits &= ~((1u << skip) - 1);
    for (; bits != 0; bits &= bits - 1)
      if (needle.rest_matches(p + __builtin_ctz(bits))) return true;
    return false;
  };
  // With last_start 20, the loop tests starts 0 to 15; the final block begins at 5 and skips 11,
  // leaving 16 to 20. Its last read ends exactly at the end of the text.
  std::size_t i = 0;
  for (; i + 15 <= last_start; i += 16)
    if (block_matches(i, 0)) return true;
  // The last start positions: one more block, overlapping those done.
  return i <= last_start && block_matches(last_start - 15, static_cast<unsigned>(i - (last_start - 15)));
}
#else
bool occurs_within(std::string_view hay, const Needle& needle) { return occurs_scalar(hay, needle, 0); }
#endif

// A match that begins at parts[part][pos] and may run on into later parts.
bool matches_from(std::span<const std::string_view> parts, std::size_t part, std::size_t pos,
                  const Needle& needle) {
  for (std::size_t k = 0; k < needle.text().size();) {
    // Stepping on inside the loop lets a match pass through empty parts and span several short
    // ones.
    if (pos == parts[part].size()) {
      if (++part == parts.size()) return false;
      pos = 0;
      continue;
    }
    if (!needle.byte_matches(parts[part][pos], k)) return false;
    ++k;
    ++pos;
  }
  return true;
}

bool occurs_across_boundaries(std::span<const std::string_view> parts, const Needle& needle) {
  // Earlier starts fit inside the part and were tested there. A needle of 5 bytes and a part of 10
  // leave starts 6 to 9.
  const std::size_t reach = needle.text().size() - 1;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::size_t size = parts[i].size();
    for (std::size_t p = size > reach ? size - reach : 0; p < size; ++p)
      if (needle.byte_matches(parts[i][p], 0) && matches_from(parts, i, p, needle)) return true;
  }
  return false;
}

bool has_lower_letter(std::string_view s) {
  for (char c : s)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

}  // namespace

bool can_occur(std::string_view needle, bool upper_case) {
  // The empty check also protects the calls to front() and back() on the needle.
  return !needle.empty() && !(upper_case && has_lower_letter(needle));
}

bool occurs_in_join(std::string_view needle, std::span<const std::string_view> parts, bool upper_case) {
  if (!can_occur(needle, upper_case)) return false;
  const Needle n(needle, upper_case);
  for (std::string_view part : parts)
    if (occurs_within(part, n)) return true;
  // A single byte can't straddle two parts.
  return needle.size() > 1 && occurs_across_boundaries(parts, n);
}

}  // namespace tarsel::tables
