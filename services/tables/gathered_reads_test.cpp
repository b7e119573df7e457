/*
 * Checks how pieces are grouped into reads and what each piece then shows, against real files in a
 * temporary directory. A table of cases gives pieces and the number of reads they should take, and
 * one test runs them all over a file of known bytes. A second test shortens a file after it was
 * opened, to make one read of two fail.
 */
#include "services/tables/gathered_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tarsel::tables {
namespace {

using Piece = GatheredReads::Piece;
constexpr std::uint64_t kGap = GatheredReads::kGapRead;
constexpr std::uint64_t kMost = GatheredReads::kStretchMost;
// Three times kStretchMost, so the cases built around that limit stay clear of the file's end.
constexpr std::size_t kFileSize = 3 << 20;

struct GatherCase {
  const char* what;
  std::vector<Piece> pieces;
  std::size_t reads;
};

// In the two cases at the limit the last piece starts at kMost - 80: 81 bytes would end the
// stretch at kMost + 1, so it gets a second read, while 80 end it at kMost exactly.
const GatherCase kGatherCases[] = {
    {"one piece", {{100, 50}}, 1},
    {"pieces the gap apart share a read", {{0, 10}, {10 + kGap, 10}}, 1},
    {"pieces one byte more apart are read apart", {{0, 10}, {11 + kGap, 10}}, 2},
    {"the same piece twice, and one inside another", {{500, 40}, {500, 40}, {510, 5}}, 1},
    {"a stretch ends where the next piece would take it past the most a read takes",
     {{0, static_cast<std::uint32_t>(kMost - 1000)}, {kMost - 600, 88}, {kMost - 80, 81}},
     2},
    {"a stretch may take just the most a read takes",
     {{0, static_cast<std::uint32_t>(kMost - 1000)}, {kMost - 600, 88}, {kMost - 80, 80}},
     1},
    {"a piece at the file's end is cut there", {{kFileSize - 20, 1024}}, 1},
    {"pieces past the file's end are not read", {{kFileSize - 20, 10}, {kFileSize, 10}, {kFileSize + 9000, 10}}, 1},
    {"a piece longer than the most a read takes", {{7, static_cast<std::uint32_t>(kMost + 100)}, {kMost + 200, 10}}, 2},
};

// Each piece is seen from its offset to its stretch's end, byte for byte the
// file's, and reaches the file's end when its stretch does.
TEST(GatheredReadsTest, EachPieceIsTheFilesBytesFromItsOffsetOn) {
  testing::TempDir dir;
  std::string bytes(kFileSize, '\0');
  // The cycle of 251 does not line up with powers of two: 64 KB further on it has moved by 25 and
  // the block number has added 1, so bytes from a wrong block differ.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251 + i / 65536);
  dir.write("FILE", bytes);
  MappedFile file;
  ASSERT_TRUE(file.open(dir / "FILE").ok());
  // One object serves all the cases, so places left over from an earlier case would show.
  GatheredReads reads;
  for (const GatherCase& c : kGatherCases) {
    reads.read(file, c.pieces);
    EXPECT_EQ(reads.reads(), c.reads) << c.what;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      const Piece& p = c.pieces[i];
      const std::string_view seen = reads.from(i);
      if (p.offset >= kFileSize) {
        EXPECT_TRUE(seen.empty()) << c.what << ", piece " << i;
        continue;
      }
      // A piece may show more than its length, since its view runs on to the end of the stretch.
      EXPECT_GE(seen.size(), std::min<std::uint64_t>(p.length, kFileSize - p.offset)) << c.what << ", piece " << i;
      EXPECT_EQ(seen, std::string_view(bytes).substr(p.offset, seen.size())) << c.what << ", piece " << i;
      EXPECT_EQ(reads.to_end(i), p.offset + seen.size() == kFileSize) << c.what << ", piece " << i;
    }
  }
}

// A read that fails leaves its pieces empty, and only those: their readers
// read them alone and meet the failure themselves.
TEST(GatheredReadsTest, PiecesWhoseReadFailsAreEmpty) {
  testing::TempDir dir;
  dir.write("FILE", std::string(64 << 10, 'x'));
  MappedFile file;
  ASSERT_TRUE(file.open(dir / "FILE").ok());
  std::filesystem::resize_file(dir / "FILE", 40 << 10);  // the map still says 64 KB
  GatheredReads reads;
  // The second piece starts at 51200, inside the 65536 bytes known at opening but past the 40960
  // left. It lies far more than kGapRead after the first, so each has its own read.
  const std::vector<Piece> pieces = {{0, 100}, {50 << 10, 100}};
  reads.read(file, pieces);
  EXPECT_EQ(reads.from(0), std::string(100, 'x'));
  EXPECT_TRUE(reads.from(1).empty());
}

}  // namespace
}  // namespace tarsel::tables
