#pragma once
// Memory for a buffer of many megabytes, mapped straight from the system,
// so that giving it back is one unmap. A working buffer that is run through
// out of order (a sort's) can be asked to be backed by huge pages where the
// system allows it: it then takes a few page faults and TLB misses instead
// of thousands. (Written once in order, a buffer does better without: the
// first touch of a huge page makes the whole of it at once.) The bytes start as zeros, each page made when it
// is first touched, so threads that each touch their own part first share that work. A buffer of less than a
// huge page comes from the heap.
#include <cstddef>
#include <memory>

namespace tarsel::platform {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Throws std::bad_alloc when the system has no memory for it.
  enum class Pages { kOrdinary, kHuge };
  explicit LargeBuffer(std::size_t bytes, Pages pages = Pages::kOrdinary);
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer();

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> small_;
  char* map_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

}  // namespace tarsel::platform
