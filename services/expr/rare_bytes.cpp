#include "services/expr/rare_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARSEL_X86_SCANS 1
#endif

namespace tarsel::tables {
namespace {

using Probe = RareBytes::Probe;

// How often a byte turns up in catalogue text, roughly: the blank most, then
// the letters in the order of their frequency in English, digits, the rest.
int commonness(unsigned char c) {
  static constexpr std::string_view kLettersByFrequency = "ZQXJKVBPYGFWMUCLDRHSNIOATE";
  if (c == ' ') return 200;
  if (c >= 'A' && c <= 'Z') return 100 + static_cast<int>(kLettersByFrequency.find(static_cast<char>(c)));
  if (c >= 'a' && c <= 'z') return commonness(static_cast<unsigned char>(c - 'a' + 'A'));
  if (c >= '0' && c <= '9') return 90;
  if (c >= 0x21 && c <= 0x7e) return 50;
  return 10;
}

Probe probe_for(char c, bool upper_case) {
  const auto b = static_cast<unsigned char>(c);
  const bool both_cases = upper_case && b >= 'A' && b <= 'Z';
  return Probe{static_cast<unsigned char>(both_cases ? 0x20 : 0),
               static_cast<unsigned char>(both_cases ? (b | 0x20) : b)};
}

// Whether `first` then `second` stand at p[i], p[i + 1] for some i in
// [from, n - 1), one byte at a time (`second` unused when !pair).
bool plain_scan(const char* p, std::size_t from, std::size_t n, Probe first, Probe second, bool pair) {
  if (!pair) {
    for (std::size_t i = from; i < n; ++i)
      if (first.matches(p[i])) return true;
    return false;
  }
  for (std::size_t i = from; i + 1 < n; ++i)
    if (first.matches(p[i]) && second.matches(p[i + 1])) return true;
  return false;
}

using TextEnd = RareBytes::TextEnd;

// The end byte and the pair (or the one byte) from p[from] on, one byte at
// a time: a pair whose second byte is the end byte counts as may_hold.
TextEnd plain_to_end(const char* p, std::size_t from, std::size_t n, char end, Probe first, Probe second,
                     bool pair) {
  for (std::size_t i = from; i < n; ++i) {
    if (p[i] == end) return {i, false};
    if (first.matches(p[i]) && (!pair || (i + 1 < n && second.matches(p[i + 1])))) return {std::string_view::npos, true};
  }
  return {std::string_view::npos, false};
}

// The answer of a block at byte `at` of the text whose bit masks of end
// bytes and of pair starts are `ends` and `hits`, one of them not empty.
// A pair counts when it lies wholly before the end.
inline TextEnd block_answer(std::size_t at, unsigned ends, unsigned hits, bool pair) {
  if (ends == 0) return TextEnd{std::string_view::npos, true};
  const auto e = static_cast<unsigned>(__builtin_ctz(ends));
  const unsigned starts_before = pair ? (e == 0 ? 0 : e - 1) : e;  // the starts wholly before the end
  if ((hits & ((1u << starts_before) - 1)) != 0) return TextEnd{std::string_view::npos, true};
  return TextEnd{at + e, false};
}

#if defined(TARSEL_X86_SCANS)
bool sse2_scan(const char* p, std::size_t n, Probe first, Probe second, bool pair) {
  const __m128i mask0 = _mm_set1_epi8(static_cast<char>(first.mask));
  const __m128i target0 = _mm_set1_epi8(static_cast<char>(first.target));
  const __m128i mask1 = _mm_set1_epi8(static_cast<char>(second.mask));
  const __m128i target1 = _mm_set1_epi8(static_cast<char>(second.target));
  const std::size_t reach = pair ? 17 : 16;  // the bytes one block reads
  std::size_t i = 0;
  for (; i + reach <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(a, mask0), target0);
    if (pair) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      hits = _mm_and_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(b, mask1), target1));
    }
    if (_mm_movemask_epi8(hits) != 0) return true;
  }
  return plain_scan(p, i, n, first, second, pair);
}

// The pair (or the one byte) looked for 32 bytes at a time.
struct Avx2Pair {
  __m256i mask0, target0, mask1, target1;
  bool pair;
  // The bytes one block reads.
  std::size_t reach() const { return pair ? 33 : 32; }
};

__attribute__((target("avx2"), always_inline)) inline Avx2Pair avx2_pair(Probe first, Probe second, bool pair) {
  return {_mm256_set1_epi8(static_cast<char>(first.mask)), _mm256_set1_epi8(static_cast<char>(first.target)),
          _mm256_set1_epi8(static_cast<char>(second.mask)), _mm256_set1_epi8(static_cast<char>(second.target)),
          pair};
}

// The bytes of the block `a` at p that start the pair.
__attribute__((target("avx2"), always_inline)) inline __m256i avx2_hits(const char* p, __m256i a,
                                                                        const Avx2Pair& k) {
  const __m256i hits = _mm256_cmpeq_epi8(_mm256_or_si256(a, k.mask0), k.target0);
  if (!k.pair) return hits;
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  return _mm256_and_si256(hits, _mm256_cmpeq_epi8(_mm256_or_si256(b, k.mask1), k.target1));
}

__attribute__((target("avx2"))) bool avx2_scan(const char* p, std::size_t n, Probe first, Probe second,
                                               bool pair) {
  const Avx2Pair k = avx2_pair(first, second, pair);
  std::size_t i = 0;
  for (; i + k.reach() <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    if (_mm256_movemask_epi8(avx2_hits(p + i, a, k)) != 0) return true;
  }
  return sse2_scan(p + i, n - i, first, second, pair);
}

__attribute__((target("avx2"))) TextEnd avx2_to_end(const char* p, std::size_t n, char end, Probe first,
                                                     Probe second, bool pair) {
  const __m256i ends = _mm256_set1_epi8(end);
  const Avx2Pair k = avx2_pair(first, second, pair);
  std::size_t i = 0;
  for (; i + k.reach() <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i hits = avx2_hits(p + i, a, k);
    const __m256i end_bytes = _mm256_cmpeq_epi8(a, ends);
    const __m256i either = _mm256_or_si256(end_bytes, hits);
    if (_mm256_testz_si256(either, either)) continue;
    return block_answer(i, static_cast<unsigned>(_mm256_movemask_epi8(end_bytes)),
                        static_cast<unsigned>(_mm256_movemask_epi8(hits)), pair);
  }
  return plain_to_end(p, i, n, end, first, second, pair);
}
#endif

ScanKind chosen(ScanKind kind) {
  if (kind != ScanKind::kBest) return kind;
  if (scan_kind_runs(ScanKind::kAvx2)) return ScanKind::kAvx2;
  if (scan_kind_runs(ScanKind::kSse2)) return ScanKind::kSse2;
  return ScanKind::kPlain;
}

bool lies_within(std::string_view part, std::string_view record) {
  const auto begin = reinterpret_cast<std::uintptr_t>(record.data());
  const auto at = reinterpret_cast<std::uintptr_t>(part.data());
  return !record.empty() && at >= begin && at + part.size() <= begin + record.size();
}

}  // namespace

bool scan_kind_runs(ScanKind kind) {
  switch (kind) {
    case ScanKind::kBest:
    case ScanKind::kPlain:
      return true;
#if defined(TARSEL_X86_SCANS)
    case ScanKind::kSse2:
      return __builtin_cpu_supports("sse2");
    case ScanKind::kAvx2:
      return __builtin_cpu_supports("avx2");
#else
    case ScanKind::kSse2:
    case ScanKind::kAvx2:
      return false;
#endif
  }
  return false;
}

RareBytes::RareBytes(std::string_view needle, bool upper_case, ScanKind kind) : kind_(chosen(kind)) {
  if (needle.empty()) return;
  active_ = true;
  const auto rarity = [&](std::size_t k) {
    return commonness(static_cast<unsigned char>(needle[k])) + commonness(static_cast<unsigned char>(needle[k + 1]));
  };
  std::size_t at = 0;
  for (std::size_t k = 1; k + 1 < needle.size(); ++k)
    if (rarity(k) < rarity(at)) at = k;
  first_ = probe_for(needle[at], upper_case);
  pair_ = needle.size() > 1;
  if (pair_) second_ = probe_for(needle[at + 1], upper_case);
}

bool RareBytes::pair_in(std::string_view bytes) const {
  switch (kind_) {
#if defined(TARSEL_X86_SCANS)
    case ScanKind::kAvx2:
      return avx2_scan(bytes.data(), bytes.size(), first_, second_, pair_);
    case ScanKind::kSse2:
      return sse2_scan(bytes.data(), bytes.size(), first_, second_, pair_);
#endif
    default:
      return plain_scan(bytes.data(), 0, bytes.size(), first_, second_, pair_);
  }
}

// A pair whose first byte ends one non-empty part and whose second begins
// the next one in the join.
bool RareBytes::pair_across(std::span<const std::string_view> parts) const {
  if (!pair_) return false;
  const std::string_view* before = nullptr;
  for (const std::string_view& part : parts) {
    if (part.empty()) continue;
    if (before && first_.matches(before->back()) && second_.matches(part.front())) return true;
    before = &part;
  }
  return false;
}

RareBytes::TextEnd RareBytes::scan_to_end(std::string_view bytes, char end) const {
  if (!active_) return {std::string_view::npos, true};
  switch (kind_) {
#if defined(TARSEL_X86_SCANS)
    case ScanKind::kAvx2:
      return avx2_to_end(bytes.data(), bytes.size(), end, first_, second_, pair_);
    case ScanKind::kSse2: {
      // Two scans of 16 bytes a step beat one that tests for both.
      const std::size_t at = bytes.find(end);
      if (sse2_scan(bytes.data(), at == std::string_view::npos ? bytes.size() : at, first_, second_, pair_))
        return {std::string_view::npos, true};
      return {at, false};
    }
#endif
    default:
      return plain_to_end(bytes.data(), 0, bytes.size(), end, first_, second_, pair_);
  }
}

bool RareBytes::may_occur(std::span<const std::string_view> parts, std::string_view record) const {
  if (!active_) return true;
  // The span of the record that holds every part lying within it.
  const char* from = nullptr;
  const char* to = nullptr;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (lies_within(part, record)) {
      from = from ? std::min(from, part.data()) : part.data();
      to = to ? std::max(to, part.data() + part.size()) : part.data() + part.size();
    } else if (pair_in(part)) {
      return true;
    }
  }
  if (from && pair_in(std::string_view(from, static_cast<std::size_t>(to - from)))) return true;
  return pair_across(parts);
}

}  // namespace tarsel::tables
