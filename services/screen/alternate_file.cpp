#include "services/screen/alternate_file.h"

#include <cerrno>

namespace tarsel::screen {

std::string AlternateFile::with_default_extension(std::string_view dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/:");
  const std::string_view last = sep == std::string_view::npos ? dos_name : dos_name.substr(sep + 1);
  std::string name(dos_name);
  if (last.find('.') == std::string_view::npos) name += ".TXT";
  return name;
}

Status AlternateFile::open(const platform::Drives& drives, std::string_view dos_name) {
  Status closed = close();
  if (dos_name.empty()) return closed;
  const std::string name = with_default_extension(dos_name);
  std::optional<std::filesystem::path> host = drives.resolve_for_create(name);
  if (!host) return Status::NotFound("path not found " + name, 3);
  return open_host(*host);
}

Status AlternateFile::open_host(const std::filesystem::path& host) {
  Status closed = close();
  file_ = std::fopen(host.c_str(), "wb");
  if (!file_) return Status::IoError("cannot create " + host.string(), errno == ENOENT ? 3 : 5);
  return closed;
}

Status AlternateFile::write(std::string_view bytes) {
  if (!file_ || bytes.empty()) return Status::Ok();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    return errno == ENOSPC ? Status::DiskFull("alternate file") : Status::IoError("alternate file");
  return Status::Ok();
}

Status AlternateFile::close() {
  if (!file_) return Status::Ok();
  const bool wrote = std::fputc(0x1A, file_) != EOF;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return wrote && closed ? Status::Ok() : Status::IoError("closing the alternate file");
}

}  // namespace tarsel::screen
