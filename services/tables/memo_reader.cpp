/*
 * Finds a memo in a mapped memo file by its block number and returns its text together with what
 * kept it from being read whole. Opening settles the form, block size and header size. Each read
 * then turns a block number into a byte offset, checks it against the header and the file's end,
 * and passes the bytes from there on to the decoder of the form. Texts are views into the mapped
 * bytes, which is how release() gets back from them to file offsets.
 */
#include "services/tables/memo_reader.h"

#include <cstring>


namespace tarsel::tables {
namespace {

constexpr std::uint32_t kDefaultBlock = 512;
constexpr std::uint64_t kHeaderBytes = 512;
constexpr char kMemoEnd = 0x1A;
constexpr unsigned char kPrefixMark[4] = {0xFF, 0xFF, 0x08, 0x00};

std::uint32_t big_endian(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t little_endian(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::string_view without_fill(std::string_view text) {
  while (!text.empty() && (text.back() == kMemoEnd || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

}  // namespace

Status MemoReader::open(const std::filesystem::path& path, MemoForm form) {
  form_ = form;
  // Set anew on each open, so a reader used for a second file does not keep the first one's sizes.
  block_size_ = kDefaultBlock;
  header_bytes_ = kHeaderBytes;
  if (Status s = file_.open(path); !s.ok()) return s;
  const auto b = file_.bytes();
  const auto* u = reinterpret_cast<const unsigned char*>(b.data());
  if (form == MemoForm::kDbase4 && b.size() >= 22) {
    const std::uint32_t size = little_endian(u + 20, 2);
    // A smaller size leaves the default of 512. The bytes 00h 02h give 0 + 2 * 256 = 512.
    if (size >= 32) block_size_ = size;
  } else if (form == MemoForm::kFoxPro && b.size() >= 8) {
    const std::uint32_t size = big_endian(u + 6, 2);
    if (size >= 1) block_size_ = size;
  }
  // Outside FoxPro the header is block 0, so it is one block long. FoxPro's stays at 512 bytes:
  // with 64-byte blocks, blocks 1 to 7 lie in the header and 8 is the first usable one.
  if (form != MemoForm::kFoxPro) header_bytes_ = block_size_;
  return Status::Ok();
}

MemoRead MemoReader::read(std::uint32_t block) const {
  if (block == 0) return {};
  // Widened before multiplying: in 32 bits, block 8388609 of 512 bytes would wrap round to offset
  // 512 and read block 1.
  const std::uint64_t at = static_cast<std::uint64_t>(block) * block_size_;
  if (at < header_bytes_) return {{}, MemoProblem::kInHeader};
  const auto b = file_.bytes();
  if (at >= b.size()) return {{}, MemoProblem::kPastEnd};
  const std::string_view rest = b.substr(static_cast<std::size_t>(at));
  return form_ == MemoForm::kFoxPro ? read_foxpro(rest) : read_dbase(rest);
}

void MemoReader::release(std::string_view from, std::string_view to) const {
  const char* base = file_.bytes().data();
  // A text that was never read has a null start and is turned away here, as are texts given in the
  // wrong order.
  if (!base || from.data() < base || to.data() < from.data()) return;
  file_.release(static_cast<std::uint64_t>(from.data() - base),
                static_cast<std::uint64_t>(to.data() + to.size() - from.data()));
}

MemoRead MemoReader::read_dbase(std::string_view rest) const {
  if (form_ == MemoForm::kDbase4 && rest.size() >= 8 && std::memcmp(rest.data(), kPrefixMark, 4) == 0) {
    const std::uint32_t length = little_endian(reinterpret_cast<const unsigned char*>(rest.data()) + 4, 4);
    // The stored length counts the 8 bytes before the text: 11 means 3 bytes of text. A length
    // below 8 gives an empty text instead of wrapping round.
    const std::uint64_t n = length >= 8 ? length - 8 : 0;
    if (n > rest.size() - 8) return {without_fill(rest.substr(8)), MemoProblem::kNoEnd};
    return {without_fill(rest.substr(8, static_cast<std::size_t>(n))), MemoProblem::kNone};
  }
  const auto end = rest.find(kMemoEnd);
  if (end == std::string_view::npos) return {without_fill(rest), MemoProblem::kNoEnd};
  return {rest.substr(0, end), MemoProblem::kNone};
}

MemoRead MemoReader::read_foxpro(std::string_view rest) const {
  if (rest.size() < 8) return {{}, MemoProblem::kNoEnd};
  const auto* u = reinterpret_cast<const unsigned char*>(rest.data());
  const std::uint32_t length = big_endian(u + 4, 4);
  // Here the length counts the text alone. The size check above keeps the subtraction from
  // wrapping.
  if (length > rest.size() - 8) return {without_fill(rest.substr(8)), MemoProblem::kNoEnd};
  return {without_fill(rest.substr(8, length)), MemoProblem::kNone};
}

std::optional<std::uint32_t> memo_field_block(std::string_view raw, bool visual_foxpro) {
  if (visual_foxpro && raw.size() == 4)
    return little_endian(reinterpret_cast<const unsigned char*>(raw.data()), 4);
  std::uint64_t n = 0;
  bool digits_ended = false;
  for (char c : raw) {
    if (c >= '0' && c <= '9') {
      // Checking after each digit keeps n within 32 bits before the next multiplication, so the
      // 64-bit sum cannot overflow however long the field is.
      if (digits_ended || (n = n * 10 + static_cast<std::uint64_t>(c - '0')) > 0xFFFFFFFFu) return std::nullopt;
    } else if (c == ' ' || c == '\0') {
      // Blanks before the number pass; a blank after it closes it, so "12 3" fails at the 3.
      digits_ended = digits_ended || n > 0;
    } else {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(n);
}

std::string_view memo_problem_text(MemoProblem problem) {
  switch (problem) {
    case MemoProblem::kPastEnd:
      return "memo pointer past the end of the memo file";
    case MemoProblem::kInHeader:
      return "memo pointer into the memo file's header";
    case MemoProblem::kNoEnd:
      return "memo without an end";
    case MemoProblem::kNotABlock:
      return "memo pointer not a block number";
    case MemoProblem::kNone:
      break;
  }
  return "";
}

}  // namespace tarsel::tables
