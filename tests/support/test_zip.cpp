/*
 * Makes zip archives by running a host program on files laid out in a staging directory. write_zip
 * lays out the real tree and lets zip pack it; write_zip_entries writes a Python script and a
 * manifest instead, so entries need never exist on the host's disk. Both delete staging before and
 * after, so it must hold nothing worth keeping and must not contain the target archive. A non-zero
 * result from the command is thrown only after staging is gone.
 */
#include "tests/support/test_zip.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace tarsel::testing {

void write_zip(const std::filesystem::path& zip, const std::map<std::string, std::string>& files,
               const std::filesystem::path& staging) {
  namespace fs = std::filesystem;
  // The whole staging tree gets packed, so a file left from an earlier run would end up in the
  // archive.
  fs::remove_all(staging);
  for (const auto& [name, bytes] : files) {
    fs::create_directories((staging / name).parent_path());
    write_file(staging / name, bytes);
  }
  fs::create_directories(zip.parent_path());
  // zip adds to an archive that already exists, which would mix old entries with the new ones.
  fs::remove(zip);
  // Changing into staging makes the stored names relative to it. It also means that a relative zip
  // path would be resolved from there, so pass an absolute one. -y stores links as links.
  const std::string command = "cd '" + staging.string() + "' && zip -q -r -y '" + zip.string() + "' .";
  const int rc = std::system(command.c_str());
  fs::remove_all(staging);
  if (rc != 0) throw std::runtime_error("zip failed: " + command);
}

namespace {

// Reads "hex-name kind octal-mode hex-bytes" lines and writes the archive.
constexpr const char* kZipMaker = R"(import struct, sys, zipfile
kinds = {"f": 0o100000, "d": 0o040000, "l": 0o120000}
listed = []
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for line in open(sys.argv[2]):
        name, kind, mode, data, size = line.split()
        info = zipfile.ZipInfo(bytes.fromhex(name).decode("utf-8"), (2026, 12, 1, 12, 0, 0))
        info.create_system = 3
        info.external_attr = ((kinds[kind] | int(mode, 8)) << 16) | (0x10 if kind == "d" else 0)
        info.compress_type = zipfile.ZIP_DEFLATED if kind == "f" else zipfile.ZIP_STORED
        z.writestr(info, bytes.fromhex(data) if data != "-" else b"")
        listed.append(None if size == "-" else int(size))
if any(n is not None for n in listed):
    image = bytearray(open(sys.argv[1], "rb").read())
    offsets = [i.header_offset for i in zipfile.ZipFile(sys.argv[1]).infolist()]
    central = image.find(b"PK\x01\x02")
    for n, offset in zip(listed, offsets):
        if n is not None:
            struct.pack_into("<I", image, offset + 22, n)
            struct.pack_into("<I", image, central + 24, n)
        central += 46 + sum(struct.unpack_from("<HHH", image, central + 28))
    open(sys.argv[1], "wb").write(image)
)";

// Hex keeps blanks and newlines in names and contents from breaking the manifest, which is split
// at whitespace. Empty input becomes "-" so that the line keeps its five fields.
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out.empty() ? "-" : out;
}

}  // namespace

ZipEntry zip_file(std::string name, std::string bytes, unsigned mode) {
  return {std::move(name), ZipEntry::Kind::kFile, std::move(bytes), mode, {}};
}
ZipEntry zip_directory(std::string name, unsigned mode) {
  // The trailing slash is what marks a directory's name in a zip, so "DIR" becomes "DIR/" and
  // "DIR/" stays as it is.
  if (!name.ends_with('/')) name += '/';
  return {std::move(name), ZipEntry::Kind::kDirectory, "", mode, {}};
}
ZipEntry zip_link(std::string name, std::string target) {
  // A link is stored as an entry whose content is its target, so the target need not exist.
  return {std::move(name), ZipEntry::Kind::kLink, std::move(target), 0777, {}};
}

void write_zip_entries(const std::filesystem::path& zip, const std::vector<ZipEntry>& entries,
                       const std::filesystem::path& staging) {
  namespace fs = std::filesystem;
  fs::remove_all(staging);
  fs::create_directories(staging);
  // The script puts file type and permissions in the upper 16 bits of external_attr, where Unix
  // archives keep them. For entries with a listed size it then patches the finished archive, at
  // offset 22 of the local header and offset 24 of the central one. It steps through the central
  // directory by 46 bytes plus the lengths of name, extra field and comment.
  write_file(staging / "make.py", kZipMaker);
  {
    // The enclosing block closes the stream, so the manifest is completely written before Python
    // opens it.
    std::ofstream manifest(staging / "entries", std::ios::binary);
    for (const auto& e : entries) {
      const char kind = e.kind == ZipEntry::Kind::kFile ? 'f' : e.kind == ZipEntry::Kind::kDirectory ? 'd' : 'l';
      // The mask leaves at most four octal digits, which fit with the terminator. File type bits
      // in e.mode are dropped here; the script derives them from the kind letter.
      char mode[8];
      std::snprintf(mode, sizeof mode, "%o", e.mode & 07777);
      // A file "a" holding "hi" with mode 0644 and no listed size gives the line "61 f 644 6869
      // -".
      manifest << hex(e.name) << ' ' << kind << ' ' << mode << ' ' << hex(e.bytes) << ' '
               << (e.listed_size ? std::to_string(*e.listed_size) : "-") << '\n';
    }
  }
  fs::create_directories(zip.parent_path());
  fs::remove(zip);
  // The system's own Python starts in a few milliseconds; a version
  // manager's shim first on PATH takes a good part of a second.
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command = python + " '" + (staging / "make.py").string() + "' '" + zip.string() + "' '" +
                              (staging / "entries").string() + "'";
  const int rc = std::system(command.c_str());
  fs::remove_all(staging);
  if (rc != 0) throw std::runtime_error("python zipfile failed: " + command);
}

}  // namespace tarsel::testing
