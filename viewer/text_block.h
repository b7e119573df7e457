#pragma once
// The one 4096-byte block of a file that the text viewer holds, and the
// lines in it.
//
// A line ends at a CR; the one byte after the CR is skipped whatever it is.
// Every other byte is text. A block that holds no CR at all (an empty file,
// or a file with LF-only line ends as most Linux text files have) takes LF
// as its line end instead, with nothing skipped after it, so that a Unix
// text file reads as lines instead of an empty window.
//
// A line is one row however long it is: no more than its first 255 bytes
// can ever be shown. A block keeps the first kMaxPiece bytes of a line that
// runs on without a line end and passes over the rest of it, up to its line
// end (looked for at most kLongLineScan bytes ahead), so that the lines
// after it follow it in the block: its bytes then come from two or three
// stretches of the file (position_of() and index_of() translate). Only a
// line longer than kLongLineScan is cut: a run of a whole block without a
// line end is shown in pieces of kMaxPiece bytes, each piece taking a row.
// A CR that is the block's last byte ends a line when the skipped byte
// after it lies in the file.
//
// After trim(), the bytes from first_line() to end() are whole lines (or
// pieces); bytes outside that range are not shown until another block is
// loaded. Nothing outside the bytes read from the file is ever looked at.
#include <array>
#include <cstdint>
#include <optional>

#include "viewer/file_reader.h"

namespace tarsel::viewer {

inline constexpr int kBlockSize = 4096;
inline constexpr int kHalfBlock = kBlockSize / 2;
inline constexpr int kMaxPiece = kHalfBlock - 8;
inline constexpr std::int64_t kLongLineScan = std::int64_t{1} << 20;

struct LineSpan {
  int text_end = 0;  // index just past the line's text
  int next = 0;      // index where the next line begins
};

class TextBlock {
 public:
  // Reads up to 4096 bytes at `position` (passing over the rest of long
  // lines). When fewer arrive without a line passed over, the position is
  // above 0 and the file is longer than 4097 bytes, the file's last 4096
  // bytes are read instead.
  void load(const FileReader& file, std::int64_t position);

  // Finds the first and the last whole line of the block. When the block
  // begins past the file's start it may begin inside a line, which is then
  // skipped; `known_line_start` names an index at which a line is known to
  // begin (the top line kept across a reload), and that line is kept.
  void trim(std::optional<int> known_line_start);

  // The file position of the block's first byte.
  std::int64_t offset() const { return segments_[0].position; }
  // The file position of the byte at `index`; at the number of bytes held,
  // the position just past the last of them.
  std::int64_t position_of(int index) const;
  // The index of the byte at file position `position`, when the block holds
  // it (or it lies just past the last byte held).
  std::optional<int> index_of(std::int64_t position) const;
  // The file position just past the block's last byte.
  std::int64_t end_position() const { return position_of(valid_); }
  int first_line() const { return first_line_; }
  int end() const { return end_; }
  std::uint8_t at(int index) const { return bytes_[static_cast<std::size_t>(index)]; }
  // True when the block's last whole line is the file's last one.
  bool reaches(std::int64_t last_position) const { return position_of(end_) >= last_position; }

  // A block loaded from the returned position holds whole the line before
  // the one at `line_start`: the position of the line end in front of that
  // line (0 at the file's start), found in the block's line-end form by
  // reading back at most kLongLineScan bytes; nothing when the line is longer.
  std::optional<std::int64_t> position_holding_line_before(const FileReader& file,
                                                           std::int64_t line_start) const;

  // The line that begins at `start`, when it ends (or is cut) before `limit`.
  std::optional<LineSpan> line_at(int start, int limit) const;
  std::optional<LineSpan> line_at(int start) const { return line_at(start, end_); }

 private:
  // From block index `index` on, the bytes are the file's from `position`.
  struct Segment {
    int index = 0;
    std::int64_t position = 0;
  };
  static constexpr int kMostSegments = kBlockSize / kMaxPiece + 1;

  // Reads the block from `position`; false when no line was passed over.
  bool fill(const FileReader& file, std::int64_t position);
  // True when a line begins in the block after its first line end.
  bool holds_line_start() const;
  [[gnu::always_inline]] inline std::optional<LineSpan> line_end_from(int start, int search_end, int limit) const;
  // Whether the skipped byte after the line end at `at_end` (`next` its
  // index) lies past the file's end; out of line, as it is seldom asked.
  [[gnu::noinline]] bool past_file_end(int at_end, int next) const;
  [[gnu::noinline]] bool holds_file_end() const { return end_position() >= file_size_; }

  std::array<std::uint8_t, kBlockSize> bytes_{};
  int valid_ = 0;
  std::array<Segment, kMostSegments> segments_{};
  int segment_count_ = 1;
  std::int64_t file_size_ = 0;
  std::uint8_t line_end_ = '\r';
  int first_line_ = 0;
  int end_ = 0;
};

}  // namespace tarsel::viewer
