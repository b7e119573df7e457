// Opening a file, Ctrl+PgDn and Ctrl+PgUp cost the same for a 10 KB file and
// a file of many gigabytes, and the viewer's memory does not grow with the
// file: it holds one 4096-byte block. Files up to 100 MB are written line by
// line; the larger ones are sparse, with real lines at both ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>

#include "tests/support/temp_dir.h"
#include "viewer/dispfile.h"
#include "viewer/text_viewer.h"
#include "viewer/viewer_test_support.h"

namespace tarsel::viewer {
namespace {

constexpr std::int64_t kKB = 1024, kMB = 1024 * kKB, kGB = 1024 * kMB;
constexpr std::int64_t kSparseFrom = 256 * kMB;

void write_at(int fd, std::int64_t position, const std::string& bytes) {
  if (::pwrite(fd, bytes.data(), bytes.size(), position) != static_cast<ssize_t>(bytes.size())) std::abort();
}

// A file of `size` bytes of numbered CR LF lines.
std::filesystem::path make_file(const tarsel::testing::TempDir& dir, std::int64_t size) {
  const auto path = dir / ("view_" + std::to_string(size) + ".txt");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string chunk = testing::numbered_lines(100000);  // 1.1 MB
  if (size < kSparseFrom) {
    for (std::int64_t at = 0; at < size; at += static_cast<std::int64_t>(chunk.size()))
      write_at(fd, at,
               chunk.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(size - at, chunk.size()))));
  } else {
    write_at(fd, 0, chunk);
    if (::ftruncate(fd, size) != 0) std::abort();
    write_at(fd, size - static_cast<std::int64_t>(chunk.size()), chunk);
  }
  ::close(fd);
  return path;
}

const std::filesystem::path& file_of_size(std::int64_t size) {
  static tarsel::testing::TempDir dir;
  static std::map<std::int64_t, std::filesystem::path> files;
  auto [it, added] = files.try_emplace(size);
  if (added) it->second = make_file(dir, size);
  return it->second;
}

void add_counters(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["file_MB"] = static_cast<double>(state.range(0)) / kMB;
  state.counters["viewer_bytes"] = sizeof(TextViewer) + sizeof(FileReader);
  state.counters["max_rss_KB"] = static_cast<double>(usage.ru_maxrss);
}

// The whole call: open, first page, Ctrl+PgDn, Ctrl+PgUp, close.
void BM_DispfileOpenEndTop(benchmark::State& state) {
  const auto& path = file_of_size(state.range(0));
  platform::Cells cells{};
  ViewerArgs args = testing::callers_args();
  for (auto _ : state) {
    int keys = 0;
    ViewerIo io{
        cells, [](platform::CursorState) {},
        [&keys]() -> std::optional<platform::KeyStroke> {
          static constexpr std::uint8_t kScans[] = {platform::scan::kCtrlPgDn, platform::scan::kCtrlPgUp};
          if (keys == 2) return platform::KeyStroke{27, platform::scan::kEsc};
          return platform::KeyStroke{0, kScans[keys++]};
        }};
    benchmark::DoNotOptimize(view_file(path, args, io));
  }
  add_counters(state);
}

// The movements alone on an open file.
void BM_EndThenTopOfFile(benchmark::State& state) {
  const auto& path = file_of_size(state.range(0));
  platform::Cells cells{};
  FileReader file;
  if (!file.open(path).ok()) std::abort();
  TextViewer viewer(file, cells, ViewerWindow{0, 0, 23, 79, 23, 31, false, 5, 90});
  viewer.start(1);
  for (auto _ : state) {
    viewer.end_of_file();
    viewer.draw_if_needed();
    viewer.top_of_file();
    viewer.draw_if_needed();
  }
  add_counters(state);
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (std::int64_t size : {10 * kKB, 1 * kMB, 100 * kMB, 1 * kGB, 4 * kGB, 16 * kGB}) bench->Arg(size);
}

BENCHMARK(BM_DispfileOpenEndTop)->Apply(sizes);
BENCHMARK(BM_EndThenTopOfFile)->Apply(sizes);

}  // namespace
}  // namespace tarsel::viewer
