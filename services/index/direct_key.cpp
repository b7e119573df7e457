#include "services/index/direct_key.h"
#include "util/ascii.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace tarsel::tables {
namespace {

constexpr std::size_t kDateWidth = 8;

bool is_name(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// "uppe(" or "upper(" in any case; the rest after the parenthesis.
std::optional<std::string_view> after_upper_call(std::string_view s) {
  for (std::string_view call : {"upper(", "uppe("}) {
    if (s.size() <= call.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < call.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(s[i])) == call[i];
    if (same) return s.substr(call.size());
  }
  return std::nullopt;
}

// One part of a join: a field name, alone or in UPPE()/UPPER().
std::optional<DirectKey::Part> field_part(std::string_view text, const Table& table) {
  DirectKey::Part part;
  std::string_view name = util::trim(text);
  if (const auto inner = after_upper_call(name)) {
    if (inner->empty() || inner->back() != ')') return std::nullopt;
    name = util::trim(inner->substr(0, inner->size() - 1));
    part.upper = true;
  }
  if (!is_name(name)) return std::nullopt;
  part.field = table.field_index(name);
  if (part.field < 0) return std::nullopt;
  return part;
}

// Puts a to z of the n bytes at `at` in upper case, eight bytes at a time:
// in each byte that is at least 'a' and at most 'z' (and below 80h), bit 5
// is taken away.
void upper_in_place(char* at, std::size_t n) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kEach = 0x0101010101010101ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, at + i, 8);
    const std::uint64_t low7 = word & kLow7;
    const std::uint64_t from_a = low7 + (0x80 - 'a') * kEach;      // high bit: at least 'a'
    const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * kEach;  // high bit: past 'z'
    const std::uint64_t lower = from_a & ~past_z & ~word & kHigh;
    word -= lower >> 2;
    std::memcpy(at + i, &word, 8);
  }
  for (; i < n; ++i)
    if (at[i] >= 'a' && at[i] <= 'z') at[i] = static_cast<char>(at[i] - 'a' + 'A');
}

}  // namespace

std::optional<DirectKey> direct_key(std::string_view expression, const Table& table) {
  DirectKey key;
  for (std::size_t from = 0;;) {
    const std::size_t plus = expression.find('+', from);
    const auto part = field_part(expression.substr(from, plus == std::string_view::npos ? plus : plus - from), table);
    if (!part) return std::nullopt;
    key.parts.push_back(*part);
    if (plus == std::string_view::npos) break;
    from = plus + 1;
  }
  for (const DirectKey::Part& part : key.parts) {
    const DbfField& f = table.fields()[static_cast<std::size_t>(part.field)];
    if (f.type == 'C' && f.length > 0) {
      key.width += static_cast<std::size_t>(f.length);
    } else if (f.type == 'D' && !part.upper && key.parts.size() == 1) {
      key.type = KeyType::kDate;
      key.width = kDateWidth;
    } else if (f.type == 'N' && !part.upper && key.parts.size() == 1) {
      key.type = KeyType::kNumber;
      key.width = key_width_of(Value::number(0));
    } else {
      return std::nullopt;
    }
  }
  return key;
}

void write_direct_key(const DirectKey& key, const Table& table, std::string_view record, char* out) {
  if (key.type == KeyType::kNumber) {
    // The number as the table decodes it, in its key form.
    std::string number;
    append_key(table.field_value(record, key.parts[0].field), key.type, key.width, number);
    std::memcpy(out, number.data(), key.width);
    return;
  }
  if (key.type == KeyType::kDate) {
    const std::string_view raw = table.raw_field(record, key.parts[0].field);
    if (!Date::valid_dbf(raw))
      std::memset(out, ' ', kDateWidth);
    else
      std::memcpy(out, raw.data(), kDateWidth);
    return;
  }
  for (const DirectKey::Part& part : key.parts) {
    const std::string_view raw = table.raw_field(record, part.field);
    std::memcpy(out, raw.data(), raw.size());
    if (part.upper) upper_in_place(out, raw.size());
    out += raw.size();
  }
}

void append_direct_key(const DirectKey& key, const Table& table, std::string_view record, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + key.width);
  write_direct_key(key, table, record, out.data() + at);
}

}  // namespace tarsel::tables
