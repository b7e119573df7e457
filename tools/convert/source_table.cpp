/*
 * Opens a table by the name typed and readies what reading its fields needs: the path found on
 * disk, the version, the place of the null and length bits, and the memo file. open_source()
 * judges the version byte before the table itself is opened, then takes the version again with the
 * level from the header, and places the bits after that, since their layout depends on the
 * version. is_null() and value_bytes() look their bits up in the vectors filled there, so they
 * need a table that was opened first.
 */
#include "tools/convert/source_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/regular_file.h"
#include "services/tables/value.h"
#include "util/ascii.h"

namespace tarsel::convert {
namespace {

namespace fs = std::filesystem;

// The version byte: EOF for an empty file, nullopt when the file cannot be
// read at all (a FIFO or device included, which is never waited on).
std::optional<int> first_byte(const fs::path& path) {
  const int fd = platform::open_regular(path, O_RDONLY, platform::LinkRule::kFollow);
  if (fd < 0) return std::nullopt;
  unsigned char c = 0;
  ssize_t n = 0;
  // A read broken off by a signal is tried again; 0 is no error but the end of an empty file.
  do n = ::read(fd, &c, 1);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return std::nullopt;
  // EOF is negative and c is 0 to 255, so a file that begins with FFh is not taken for an empty
  // one.
  return n == 0 ? EOF : c;
}

// The field of type 0 holds the flags themselves and takes no bit, whatever its own flags say.
bool may_be_null(const SourceTable& t, const tables::DbfField& f) {
  return t.version.visual_foxpro && (f.flags & tables::kFieldMayBeNull) != 0 && f.type != '0';
}

// Each field that may be null has a bit in _NullFlags, in field order; a
// field of variable length (V, Q) has one more before it, which says its
// length is in its last byte.
void place_null_bits(SourceTable& t) {
  const auto& fields = t.table.fields();
  t.null_bit.assign(fields.size(), -1);
  t.length_bit.assign(fields.size(), -1);
  t.null_flags = -1;
  if (!t.version.visual_foxpro) return;
  // For a C field that may be null, a V field that may be null and a plain N field, the C gets
  // null bit 0, the V length bit 1 and null bit 2, and the N none. Skipping a field that owns a
  // bit would shift the bits of those after it.
  int bit = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type == '0') t.null_flags = static_cast<int>(i);
    if (fields[i].type == 'V' || fields[i].type == 'Q') t.length_bit[i] = bit++;
    if (may_be_null(t, fields[i])) t.null_bit[i] = bit++;
  }
  // Without a flags field there is nothing to read the bits from. With all of them back at -1, the
  // readers never ask the table for field -1.
  if (t.null_flags < 0) {
    t.null_bit.assign(fields.size(), -1);
    t.length_bit.assign(fields.size(), -1);
  }
}

// Bit 10 is bit 2 of the second byte, counted from the lowest. A bit past the end of the flags
// counts as not set, and so does -1.
bool flag_set(std::string_view flags, int bit) {
  const auto byte = static_cast<std::size_t>(bit / 8);
  return bit >= 0 && byte < flags.size() && (static_cast<unsigned char>(flags[byte]) >> (bit % 8) & 1) != 0;
}

// The memo file's name as shown when it is missing: in lower case beside a
// table typed with a lower-case extension.
std::string memo_name_of(const std::string& typed, tables::MemoForm form) {
  const fs::path p(typed);
  std::string ext(tables::memo_extension(form));
  const std::string typed_ext = p.extension().string();
  // The extension begins with its point, so [1] is its first letter, and that letter alone decides
  // the case.
  if (typed_ext.size() > 1 && typed_ext[1] >= 'a' && typed_ext[1] <= 'z')
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return (p.parent_path() / (p.stem().string() + ext)).string();
}

}  // namespace

bool SourceTable::has_memo_fields() const { return table.header().has_memo_fields(); }

bool SourceTable::is_null(std::string_view record, int field) const {
  const int bit = null_bit[static_cast<std::size_t>(field)];
  return bit >= 0 && flag_set(table.raw_field(record, null_flags), bit);
}

std::string_view SourceTable::value_bytes(std::string_view record, int field) const {
  const std::string_view raw = table.raw_field(record, field);
  const int bit = length_bit[static_cast<std::size_t>(field)];
  if (bit < 0 || raw.empty() || !flag_set(table.raw_field(record, null_flags), bit)) return raw;
  // A field of 10 bytes whose last byte is 4 has its value in the first 4. The minimum holds a
  // damaged length, say 200, to the 9 bytes before the length byte.
  return raw.substr(0, std::min<std::size_t>(static_cast<unsigned char>(raw.back()), raw.size() - 1));
}

std::optional<fs::path> find_beside(const fs::path& path, const std::string& name) {
  // A bare file name has no parent path; "." stands for the current directory, as an empty path
  // could not be listed.
  const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code ec;
  if (fs::is_regular_file(dir / name, ec)) return dir / name;
  // Of several names that differ in case alone, the first one listed wins. A directory that cannot
  // be listed ends the loop at once and gives nullopt.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (util::iequals_ascii(it->path().filename().string(), name) && it->is_regular_file(ec))
      return it->path();
  return std::nullopt;
}

bool open_source(const std::string& typed, SourceTable& out, std::string& error) {
  out.shown = typed;
  // The table too is found whatever the case of its name, as on the disc it came from.
  const fs::path path = find_beside(typed, fs::path(typed).filename().string()).value_or(typed);
  out.path = path;
  const std::optional<int> version = first_byte(path);
  std::error_code ec;
  if (!version || fs::is_directory(path, ec)) {
    error = "cannot open table " + typed + ": " +
            (fs::is_directory(path, ec) ? "is a directory" : fs::exists(path, ec) ? "access denied" : "no such file");
    return false;
  }
  if (*version == EOF) {
    out.header_damage = "the file is empty";
    error = "table " + typed + " is damaged: " + out.header_damage;
    return false;
  }
  out.version = tables::table_version(static_cast<std::uint8_t>(*version));
  if (!out.version.supported) {
    out.unsupported = true;
    error = typed + ": version byte " + tables::version_byte_text(out.version.byte) + " (" +
            std::string(out.version.family) + ") is not supported";
    return false;
  }
  // Corruption is also kept in header_damage, which lets a caller tell a damaged table from one
  // that could not be opened.
  if (Status s = out.table.open(path, std::nullopt); !s.ok()) {
    if (s.kind() == Status::Kind::kCorruption) {
      out.header_damage = s.message();
      error = "table " + typed + " is damaged: " + s.message();
    } else {
      error = "cannot open table " + typed + ": " + s.message();
    }
    return false;
  }
  // The level is known once the header has been read, and place_null_bits() goes by the version
  // set here.
  out.version = tables::table_version(out.version.byte, out.table.header().level);
  place_null_bits(out);
  if (!out.has_memo_fields()) return true;
  const std::string ext(tables::memo_extension(out.version.memo));
  const fs::path memo_name = path.stem().string() + ext;
  const std::optional<fs::path> memo = find_beside(path, memo_name.string());
  // A missing memo file does not fail the open: the fact is left in memo_missing for the caller,
  // and check_table() reports it as a problem.
  if (!memo) {
    out.memo_missing = true;
    out.memo_shown = memo_name_of(typed, out.version.memo);
    return true;
  }
  out.memo_shown = (fs::path(typed).parent_path() / memo->filename()).string();
  if (Status s = out.memo.open(*memo, out.version.memo); !s.ok()) {
    error = "cannot open memo file " + out.memo_shown + ": " + s.message();
    return false;
  }
  return true;
}

}  // namespace tarsel::convert
