/*
 * Picks up to two rare bytes of a search text and looks for them in the parts to be searched, to
 * rule a record out cheaply. The constructor turns the bytes into probes and settles the kind of
 * scan; may_occur() then collects one bit for each probe found, across all parts, through
 * found_in(). The scans differ in block width but give the same bits, and the wider ones leave
 * their tail to the narrower. A true answer proves nothing: the exact search still has to run.
 */
#include "services/tables/rare_bytes.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARSEL_X86_SCANS 1
#endif

namespace tarsel::tables {
namespace {

// How often a byte turns up in catalogue text, roughly: the blank most, then
// the letters in the order of their frequency in English, digits, the rest.
int commonness(unsigned char c) {
  // Holds all 26 letters, so find() always succeeds: Z scores 100 and E 125. Only the order of the
  // scores matters.
  static constexpr std::string_view kLettersByFrequency = "ZQXJKVBPYGFWMUCLDRHSNIOATE";
  if (c == ' ') return 200;
  if (c >= 'A' && c <= 'Z') return 100 + static_cast<int>(kLettersByFrequency.find(static_cast<char>(c)));
  if (c >= 'a' && c <= 'z') return commonness(static_cast<unsigned char>(c - 'a' + 'A'));
  if (c >= '0' && c <= '9') return 90;
  if (c >= 0x21 && c <= 0x7e) return 50;
  return 10;
}

// The probes' bits found in [p, p + n), one byte at a time.
template <typename Probe>
unsigned plain_scan(const unsigned char* p, std::size_t n, const Probe* probes, unsigned wanted, unsigned bits) {
  // `bits` brings in what an earlier scan found and must lie within `wanted`; with a stray bit the
  // two would never be equal and the loop could not stop early.
  for (std::size_t i = 0; i < n && bits != wanted; ++i) {
    for (unsigned k = 0; k < 2; ++k)
      if ((wanted >> k & 1u) && (p[i] | probes[k].mask) == probes[k].target) bits |= 1u << k;
  }
  return bits;
}

#if defined(TARSEL_X86_SCANS)
// A template because RareBytes::Probe is private: the type is deduced from the argument and need
// not be named here.
template <typename Probe>
unsigned sse2_scan(const unsigned char* p, std::size_t n, const Probe* probes, unsigned wanted) {
  const __m128i mask0 = _mm_set1_epi8(static_cast<char>(probes[0].mask));
  const __m128i target0 = _mm_set1_epi8(static_cast<char>(probes[0].target));
  const __m128i mask1 = _mm_set1_epi8(static_cast<char>(probes[1].mask));
  const __m128i target1 = _mm_set1_epi8(static_cast<char>(probes[1].target));
  __m128i hits0 = _mm_setzero_si128(), hits1 = _mm_setzero_si128();
  unsigned bits = 0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    hits0 = _mm_or_si128(hits0, _mm_cmpeq_epi8(_mm_or_si128(block, mask0), target0));
    hits1 = _mm_or_si128(hits1, _mm_cmpeq_epi8(_mm_or_si128(block, mask1), target1));
    // i runs 0, 16, 32, 48, so the test falls on every fourth block. The hits are or-ed together
    // in between, so none is lost by looking late.
    if ((i & 63) == 48) {  // every 64 bytes: stop once both are found
      bits = (_mm_movemask_epi8(hits0) ? 1u : 0u) | (_mm_movemask_epi8(hits1) ? 2u : 0u);
      if ((bits & wanted) == wanted) return bits & wanted;
    }
  }
  // The mask matters: an unused probe is all zeros and would report a hit on any zero byte.
  bits = ((_mm_movemask_epi8(hits0) ? 1u : 0u) | (_mm_movemask_epi8(hits1) ? 2u : 0u)) & wanted;
  return plain_scan(p + i, n - i, probes, wanted, bits);
}

// Only this function is built with AVX2 instructions, so it may run only on a processor that has
// them.
template <typename Probe>
__attribute__((target("avx2"))) unsigned avx2_scan(const unsigned char* p, std::size_t n, const Probe* probes,
                                                   unsigned wanted) {
  const __m256i mask0 = _mm256_set1_epi8(static_cast<char>(probes[0].mask));
  const __m256i target0 = _mm256_set1_epi8(static_cast<char>(probes[0].target));
  const __m256i mask1 = _mm256_set1_epi8(static_cast<char>(probes[1].mask));
  const __m256i target1 = _mm256_set1_epi8(static_cast<char>(probes[1].target));
  __m256i hits0 = _mm256_setzero_si256(), hits1 = _mm256_setzero_si256();
  unsigned bits = 0;
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    hits0 = _mm256_or_si256(hits0, _mm256_cmpeq_epi8(_mm256_or_si256(block, mask0), target0));
    hits1 = _mm256_or_si256(hits1, _mm256_cmpeq_epi8(_mm256_or_si256(block, mask1), target1));
    if ((i & 127) == 96) {  // every 128 bytes: stop once both are found
      bits = (_mm256_movemask_epi8(hits0) ? 1u : 0u) | (_mm256_movemask_epi8(hits1) ? 2u : 0u);
      if ((bits & wanted) == wanted) return bits & wanted;
    }
  }
  bits = ((_mm256_movemask_epi8(hits0) ? 1u : 0u) | (_mm256_movemask_epi8(hits1) ? 2u : 0u)) & wanted;
  // Up to 31 bytes are left: at most one 16-byte block for SSE2, then the rest byte by byte.
  return bits == wanted ? bits : (bits | sse2_scan(p + i, n - i, probes, wanted)) & wanted;
}
#endif

// A named kind is taken as it stands, without asking the processor; whoever names one must ask
// scan_kind_runs() first.
ScanKind chosen(ScanKind kind) {
  if (kind != ScanKind::kBest) return kind;
  if (scan_kind_runs(ScanKind::kAvx2)) return ScanKind::kAvx2;
  if (scan_kind_runs(ScanKind::kSse2)) return ScanKind::kSse2;
  return ScanKind::kPlain;
}

// Compares addresses as integers, since ordering pointers into different objects with < is
// unspecified. A part that runs past the record's end counts as outside.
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

// For "PUZZLE" the first round picks Z (100) and the second P (107), the other Z being skipped as
// already taken. Equal scores keep the byte that comes first.
RareBytes::RareBytes(std::string_view needle, bool upper_case, ScanKind kind) : kind_(chosen(kind)) {
  // The two rarest distinct bytes, as the search compares them.
  const auto folded = [upper_case](char c) {
    return static_cast<unsigned char>(upper_case && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  };
  unsigned char rarest[2] = {0, 0};
  unsigned picked = 0;
  for (unsigned k = 0; k < 2; ++k) {
    // Above any score, so it also marks a round that found nothing: an empty needle, or one with a
    // single distinct byte in the second round.
    int best = 1 << 20;
    for (char c : needle) {
      const unsigned char b = folded(c);
      if ((k == 1 && b == rarest[0]) || commonness(b) >= best) continue;
      best = commonness(b);
      rarest[k] = b;
    }
    if (best == 1 << 20) break;
    ++picked;
  }
  for (unsigned k = 0; k < picked; ++k) {
    const unsigned char b = rarest[k];
    // For Z (0x5a) mask 0x20 and target 0x7a match both Z and z. Other bytes keep mask 0, as the
    // extra bit would make '@' (0x40) match 0x60 too.
    const bool both_cases = upper_case && b >= 'A' && b <= 'Z';
    probes_[k].mask = both_cases ? 0x20 : 0;
    probes_[k].target = static_cast<unsigned char>(both_cases ? (b | 0x20) : b);
    all_ |= 1u << k;
  }
}

unsigned RareBytes::found_in(std::string_view bytes, unsigned wanted) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  switch (kind_) {
#if defined(TARSEL_X86_SCANS)
    case ScanKind::kAvx2:
      return avx2_scan(p, bytes.size(), probes_, wanted);
    case ScanKind::kSse2:
      return sse2_scan(p, bytes.size(), probes_, wanted);
#endif
    // kBest does not arrive here: chosen() has replaced it in the constructor.
    default:
      return plain_scan(p, bytes.size(), probes_, wanted, 0);
  }
}

bool RareBytes::may_occur(std::span<const std::string_view> parts, std::string_view record) const {
  // An empty needle leaves no probes, so nothing can be ruled out.
  if (all_ == 0) return true;
  // The span of the record that holds every part lying within it.
  const char* from = nullptr;
  const char* to = nullptr;
  unsigned found = 0;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (lies_within(part, record)) {
      // Parts at 10..20 and 40..50 of the record become one scan of 10..50. The bytes between them
      // may add a false hit, which only costs an exact search, but can never hide a real one.
      from = from ? std::min(from, part.data()) : part.data();
      to = to ? std::max(to, part.data() + part.size()) : part.data() + part.size();
    } else if ((found |= found_in(part, all_ & ~found)) == all_) {
      return true;
    }
  }
  // Runs last and only for the probes still missing; when the parts outside the record already had
  // both, it is saved altogether.
  if (from) found |= found_in(std::string_view(from, static_cast<std::size_t>(to - from)), all_ & ~found);
  return found == all_;
}

}  // namespace tarsel::tables
