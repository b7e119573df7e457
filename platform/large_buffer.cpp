#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace tarsel::platform {
namespace {

// The size of a huge page on the machines this runs on; a smaller buffer
// is taken from the heap. A larger one starts on such a boundary, so that
// each of its whole huge pages can be one: the map is one huge page longer
// than the buffer, and the bytes before and after the buffer are never
// touched, so they take no memory.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t bytes, Pages pages) : size_(bytes) {
  if (bytes == 0) return;
  if (bytes < kHugePage) {
    // Not worth a map of its own (nor a huge page).
    small_.reset(new char[bytes]());
    data_ = small_.get();
    return;
  }
  mapped_ = bytes + kHugePage;
  void* const map = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  map_ = static_cast<char*>(map);
  const auto at = reinterpret_cast<std::uintptr_t>(map_);
  data_ = map_ + (kHugePage - at % kHugePage) % kHugePage;
  // Only advice: where huge pages are off, ordinary pages do the same job.
  if (pages == Pages::kHuge) (void)::madvise(data_, bytes, MADV_HUGEPAGE);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : small_(std::move(other.small_)),
      map_(std::exchange(other.map_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    if (map_) ::munmap(map_, mapped_);
    small_ = std::move(other.small_);
    map_ = std::exchange(other.map_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() {
  if (map_) ::munmap(map_, mapped_);
}

}  // namespace tarsel::platform
