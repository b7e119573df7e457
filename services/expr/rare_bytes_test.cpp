#include "services/expr/rare_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/expr/expr_search.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

constexpr ScanKind kKinds[] = {ScanKind::kPlain, ScanKind::kSse2, ScanKind::kAvx2, ScanKind::kBest};

// The answer of the exact search alone over the joined, folded text.
bool exact(std::string_view needle, const std::vector<std::string_view>& parts, bool upper_case) {
  std::string joined;
  for (std::string_view p : parts) joined += p;
  if (upper_case) joined = util::upper_ascii(joined);
  return !needle.empty() && joined.find(needle) != std::string::npos;
}

// The search as the filter makes it: the first look, then the exact search.
bool searched(std::string_view needle, const std::vector<std::string_view>& parts, bool upper_case,
              std::string_view record, ScanKind kind) {
  return RareBytes(needle, upper_case, kind).may_occur(parts, record) && occurs_in_join(needle, parts, upper_case);
}

// A record of character fields (cut from one buffer, as the table's map
// holds them) and memo texts of their own.
struct Layout {
  std::string record;
  std::vector<std::size_t> widths;
  std::vector<std::string> memos;

  std::vector<std::string_view> parts() const {
    std::vector<std::string_view> out;
    std::size_t at = 1;  // the deletion flag
    for (std::size_t w : widths) {
      out.push_back(std::string_view(record).substr(at, w));
      at += w;
    }
    for (const std::string& m : memos) out.push_back(m);
    return out;
  }
};

Layout layout(std::vector<std::size_t> widths, std::vector<std::size_t> memo_lengths) {
  Layout l;
  std::size_t size = 1;
  for (std::size_t w : widths) size += w;
  l.record.assign(size + 7, '.');  // bytes of fields not searched on both sides
  l.record[0] = ' ';
  l.widths = std::move(widths);
  for (std::size_t n : memo_lengths) l.memos.push_back(std::string(n, 'e'));
  return l;
}

// Writes `text` from the byte `at` of the join onward.
void put(Layout& l, std::size_t from, std::string_view text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    std::size_t at = from + k;
    std::size_t offset = 1;
    bool done = false;
    for (std::size_t w : l.widths) {
      if (at < w) {
        l.record[offset + at] = c;
        done = true;
        break;
      }
      at -= w;
      offset += w;
    }
    for (std::string& m : l.memos) {
      if (done) break;
      if (at < m.size()) {
        m[at] = c;
        done = true;
        break;
      }
      at -= m.size();
    }
  }
}

std::size_t joined_size(const Layout& l) {
  std::size_t n = 0;
  for (std::string_view p : l.parts()) n += p.size();
  return n;
}

void expect_same(const Layout& l, std::string_view needle, bool upper_case, const std::string& what) {
  for (ScanKind kind : kKinds) {
    if (!scan_kind_runs(kind)) continue;
    const auto parts = l.parts();
    EXPECT_EQ(searched(needle, parts, upper_case, l.record, kind), exact(needle, parts, upper_case))
        << what << " needle " << needle << " kind " << static_cast<int>(kind);
  }
}

TEST(RareBytes, AnswersAsTheExactSearchWithTheNeedleAtEveryByteOfTheJoin) {
  // Field widths and memo lengths that put bytes on both sides of the 16- and
  // 32-byte blocks of the scans and of the 64- and 128-byte early stops.
  const std::vector<std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> shapes = {
      {{30, 30, 8, 4}, {0, 200}}, {{15, 16, 17}, {31, 33}}, {{1}, {63, 65, 129}}, {{}, {1, 127}}};
  for (const auto& [widths, memos] : shapes) {
    for (const char* text : {"QXZJ", "qxzj", "QxZj", "Q", "z", "A-1", "ZZ", "EQ"}) {
      for (bool upper_case : {true, false}) {
        Layout l = layout(widths, memos);
        const std::size_t size = joined_size(l);
        const std::string needle = upper_case ? util::upper_ascii(text) : std::string(text);
        expect_same(l, needle, upper_case, "nowhere");
        for (std::size_t at = 0; at + needle.size() <= size; ++at) {
          Layout placed = l;
          put(placed, at, text);
          expect_same(placed, needle, upper_case, "at " + std::to_string(at));
        }
      }
    }
  }
}

TEST(RareBytes, MemosOfEveryLengthWithThePairFirstOrLast) {
  for (std::size_t n = 0; n <= 200; ++n) {
    for (std::size_t at : {std::size_t{0}, n > 1 ? n - 2 : 0}) {
      for (ScanKind kind : kKinds) {
        if (!scan_kind_runs(kind)) continue;
        std::string memo(n, 'e');
        const std::vector<std::string_view> parts = {memo};
        EXPECT_FALSE(RareBytes("QZ", true, kind).may_occur(parts, {})) << n;
        if (n < 2) continue;
        memo[at] = 'q';
        EXPECT_FALSE(RareBytes("QZ", true, kind).may_occur(parts, {})) << n << " half the pair at " << at;
        memo[at + 1] = 'Z';
        EXPECT_TRUE(RareBytes("QZ", true, kind).may_occur(parts, {})) << n << " at " << at;
        EXPECT_FALSE(RareBytes("QZ", false, kind).may_occur(parts, {})) << "case kept: " << n;
        EXPECT_TRUE(RareBytes("Q", true, kind).may_occur(parts, {})) << n << " one byte at " << at;
      }
    }
  }
}

TEST(RareBytes, SettlesRecordsThatHoldNotTheRarestPair) {
  for (ScanKind kind : kKinds) {
    if (!scan_kind_runs(kind)) continue;
    Layout l = layout({30, 30, 8}, {40, 300});
    put(l, 5, "EAT Q X");  // the needle's bytes, but not side by side
    EXPECT_FALSE(RareBytes("QX EAT", true, kind).may_occur(l.parts(), l.record));
    put(l, 100, "qX");  // the rarest pair, in either case
    EXPECT_TRUE(RareBytes("QX EAT", true, kind).may_occur(l.parts(), l.record));
    EXPECT_FALSE(RareBytes("QX EAT", false, kind).may_occur(l.parts(), l.record)) << "case kept";
  }
}

// The end byte at every position of texts of every length up to a few
// blocks of the scans, the pair (or the one byte) just before it, across
// it, after it, or nowhere: the end is the first end byte, and the pair
// is reported whenever it lies wholly before it.
TEST(RareBytes, ScanToTheEndFindsTheFirstEndByteAndThePairBeforeIt) {
  constexpr char kEnd = 0x1A;
  for (std::size_t n = 0; n <= 100; ++n) {
    for (std::size_t end = 0; end <= n; ++end) {  // n: no end byte
      for (std::size_t at = 0; at <= n + 1; at += (at + 3 < end || at > end + 2) ? 7 : 1) {
        std::string text(n, 'e');
        if (end < n) text[end] = kEnd;
        if (end + 5 < n) text[end + 5] = kEnd;  // a second end byte changes nothing
        if (at + 1 < n && at != end && at + 1 != end) text.replace(at, 2, "qZ");
        const std::size_t first_end = text.find(kEnd);
        const std::string_view before = std::string_view(text).substr(0, first_end);
        for (ScanKind kind : kKinds) {
          if (!scan_kind_runs(kind)) continue;
          for (const char* needle : {"QZ", "Q"}) {
            const RareBytes rare(needle, true, kind);
            const RareBytes::TextEnd got = rare.scan_to_end(text, kEnd);
            const bool held = before.find(needle[1] ? "qZ" : "q") != std::string_view::npos;
            const std::string what = std::to_string(n) + " bytes, end " + std::to_string(end) + ", pair at " +
                                     std::to_string(at) + ", needle " + needle;
            EXPECT_EQ(got.may_hold, held) << what;
            if (!got.may_hold) {
              EXPECT_EQ(got.end, first_end) << what;
            }
          }
        }
      }
    }
  }
}

TEST(RareBytes, AnEmptyNeedleLeavesTheAnswerToTheExactSearch) {
  const Layout l = layout({10}, {10});
  EXPECT_TRUE(RareBytes("", true).may_occur(l.parts(), l.record));
}

}  // namespace
}  // namespace tarsel::tables
