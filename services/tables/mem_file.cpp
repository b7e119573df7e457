/*
 * Turns memory values into the bytes of a variable file and back, and moves those bytes to and
 * from disk. Saving encodes the matching values into one string, writes it to a replacement file
 * and commits that last. Restoring reads the file up to a cap and checks its length before
 * decoding, so a file that is too long leaves the memory as it was. Decoding assigns entry by
 * entry, so one that stops it leaves the earlier ones assigned.
 */
#include "services/tables/mem_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "platform/host_failure.h"
#include "platform/regular_file.h"
#include "platform/replacement_file.h"
#include "util/little_endian.h"
#include "util/ascii.h"
#include "util/dos_error_codes.h"

namespace tarsel::tables {
namespace {

// The bytes of the open file `fd` from its start, as a stream, up to one
// past `cap` (so a longer file shows); false on a read error.
bool read_up_to(int fd, std::uint64_t cap, std::string& out) {
  char block[4096];
  while (out.size() <= cap) {
    // The request shrinks near the limit so that out ends at cap + 1 bytes at most: with a cap of
    // 10 and 8 bytes held, 3 more are asked for.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, cap + 1 - out.size()));
    const ssize_t n = ::read(fd, block, want);
    // A signal that came before any byte was read is no failure, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(block, static_cast<std::size_t>(n));
  }
  return true;
}

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kNameField = 11;
constexpr std::size_t kMaxTextLength = 65535;  // text bytes + NUL
constexpr char kEndByte = 0x1A;

// Matches without regard to case by recursion on the rest of both strings. A star tries the
// shortest skip first: for "A*C" on "abbc" it skips 0, then 1, then 2 characters, where C meets
// the last c.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip)
      if (wildcard_match(pattern.substr(1), name.substr(skip))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (pattern.front() != '?' && util::upper_ascii(pattern.front()) != util::upper_ascii(name.front())) return false;
  return wildcard_match(pattern.substr(1), name.substr(1));
}

// Stores the bit pattern of the double, not a rounded text, so a number reads back exactly.
void put_double(std::string& out, double d) { out += util::little_endian_bytes(std::bit_cast<std::uint64_t>(d), 8); }

double get_double(std::string_view b) { return std::bit_cast<double>(util::get_le64(b.data())); }

// Fits a width or decimals into one header byte without wrapping: 300 becomes 255 and -1 becomes
// 0.
unsigned char clamp_byte(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Appends one entry; false when the value cannot be saved.
bool encode_entry(std::string& out, const std::string& name, const Value& value) {
  std::string header(kHeaderSize, '\0');
  // At most 10 characters are copied, so byte 10 stays the NUL that ends the name.
  header.replace(0, std::min<std::size_t>(name.size(), 10), name, 0, 10);
  std::string body;
  switch (value.type()) {
    case Value::Type::kText: {
      const std::size_t length = value.as_text().size() + 1;
      if (length > kMaxTextLength) return false;
      util::put_le16(&header[16], static_cast<std::uint16_t>(length));
      body = value.as_text();
      body += '\0';
      break;
    }
    case Value::Type::kNumber:
      header[16] = static_cast<char>(clamp_byte(value.as_number().width));
      header[17] = static_cast<char>(clamp_byte(value.as_number().decimals));
      put_double(body, value.as_double());
      break;
    case Value::Type::kDate:
      header[16] = 1;
      put_double(body, static_cast<double>(value.as_date().julian()));
      break;
    case Value::Type::kLogical:
      header[16] = 1;
      body += value.as_logical() ? '\1' : '\0';
      break;
    case Value::Type::kArray:
      return false;
  }
  header[11] = static_cast<char>(static_cast<unsigned char>(value.type_letter()) | 0x80);
  // out grows only here, after the cases that refuse a value, so a refused value leaves no partial
  // entry behind.
  out += header;
  out += body;
  return true;
}

// The range test comes before the rounding because llround has no dependable result for a NaN or a
// double too large for its type. A fraction within the range goes to the nearest day.
Date date_of_julian(double julian) {
  if (!std::isfinite(julian) || julian < Date::kFirstDay || julian > Date::kLastDay) return {};
  return Date::from_julian(std::llround(julian));
}

}  // namespace

std::string encode_variables(const Memory& memory, std::string_view pattern) {
  const std::string upper = util::upper_ascii(pattern);
  // The pattern's literal start narrows the names: "DEF*" gives "DEF", "*" gives an empty prefix
  // and a pattern without wildcards gives itself. The full match is still needed, as "DEF?" must
  // refuse DEFZIP.
  const std::string prefix = upper.substr(0, upper.find_first_of("*?"));
  std::string out;
  for (const std::string& name : memory.names_with_prefix(prefix)) {
    if (!wildcard_match(upper, name)) continue;
    // The result is not looked at: a value that cannot be saved is left out and the others still
    // go in.
    if (const Value* value = memory.find(name)) encode_entry(out, name, *value);
  }
  out += kEndByte;
  return out;
}

int decode_variables(std::string_view bytes, Memory& memory) {
  int assigned = 0;
  std::size_t pos = 0;
  // An entry's value is checked to fit before pos moves past it, so pos stays within bytes and the
  // subtraction cannot wrap. The end byte alone is shorter than a header and ends the loop.
  while (bytes.size() - pos >= kHeaderSize) {
    const std::string_view header = bytes.substr(pos, kHeaderSize);
    const std::string_view value_bytes = bytes.substr(pos + kHeaderSize);
    std::string_view name = header.substr(0, kNameField);
    // Without a NUL in the field find gives npos, and the name is then its first 10 bytes.
    name = name.substr(0, std::min(name.find('\0'), std::size_t{10}));
    // A number's width and decimals, or a text's length in both.
    const auto width = static_cast<unsigned char>(header[16]);
    const auto decimals = static_cast<unsigned char>(header[17]);
    std::size_t size = 0;
    Value value;
    // The mask drops bit 7, so a type letter stored without that bit is accepted too.
    switch (static_cast<unsigned char>(header[11]) & 0x7F) {
      case 'C': {
        size = util::get_le16(&header[16]);
        if (size > value_bytes.size()) return assigned;
        std::string_view text = value_bytes.substr(0, size);
        // One NUL at most is removed, so a text that itself ends in NULs keeps them.
        if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        value = Value::text(std::string(text));
        break;
      }
      case 'N':
        size = 8;
        if (size > value_bytes.size()) return assigned;
        value = Value::number(get_double(value_bytes), width, decimals);
        break;
      case 'D':
        size = 8;
        if (size > value_bytes.size()) return assigned;
        value = Value::date(date_of_julian(get_double(value_bytes)));
        break;
      case 'L':
        size = 1;
        if (size > value_bytes.size()) return assigned;
        value = Value::logical(value_bytes[0] != '\0');
        break;
      default:
        return assigned;  // the size of an unknown entry is unknown: stop here
    }
    // An entry with an empty name is stepped over and not counted, and reading goes on behind it.
    if (!name.empty()) {
      memory.set(name, std::move(value));
      ++assigned;
    }
    pos += kHeaderSize + size;
  }
  return assigned;
}

std::string variable_file_name(std::string_view name) {
  // Only the part after the last separator is searched, so a dot in a directory's name does not
  // pass for an extension.
  const auto base = name.find_last_of("\\/:");
  const std::string_view last = base == std::string_view::npos ? name : name.substr(base + 1);
  std::string out(name);
  if (last.find('.') == std::string_view::npos) out += ".MEM";
  return out;
}

Status save_variables(const platform::Drives& drives, const Memory& memory, std::string_view file,
                      std::string_view pattern) {
  const std::string name = variable_file_name(file);
  auto target = drives.resolve_for_create(name);
  if (!target) return Status::IoError(name, util::dos_error::kPathNotFound);
  platform::ReplacementFile out;
  if (const auto failure = out.create(*target, &drives.faults())) return platform::replacement_failure(name, *target, failure);
  const std::string bytes = encode_variables(memory, pattern);
  if (const int err = bytes.empty() ? 0 : out.write(bytes)) return platform::write_failure(name, *target, err);
  if (const auto failure = out.commit()) return platform::replacement_failure(name, *target, failure);
  return Status::Ok();
}

// For 4 entries this is 4 * (32 + 65,535) + 1 = 262,269 bytes.
std::uint64_t variable_file_cap(std::size_t entries) {
  return static_cast<std::uint64_t>(entries) * (kHeaderSize + kMaxTextLength) + 1;
}

Status restore_variables(const platform::Drives& drives, Memory& memory, std::string_view file,
                         std::size_t most_entries) {
  const std::string name = variable_file_name(file);
  auto source = drives.resolve_existing(name);
  if (!source) return Status::NotFound(name, util::dos_error::kFileNotFound);
  // A FIFO or device planted at the name is refused, never waited on.
  const int fd = platform::open_regular(*source, O_RDONLY, platform::LinkRule::kFollow);
  if (fd < 0) return Status::IoError(name, util::dos_error::kAccessDenied);
  std::string bytes;
  const std::uint64_t cap = variable_file_cap(most_entries);
  const bool read = read_up_to(fd, cap, bytes);
  ::close(fd);
  if (!read) return Status::IoError(name, 30);
  // read_up_to stops one byte past the cap, and that one byte is what tells a longer file from one
  // that just fits.
  if (bytes.size() > cap) return Status::Corruption(name);
  decode_variables(bytes, memory);
  return Status::Ok();
}

}  // namespace tarsel::tables
