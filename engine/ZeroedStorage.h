#pragma once
// Arrays that are mostly zeros and cost memory only where they are written.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace ostrevy {

// An allocator whose storage starts as zero bytes and whose elements,
// default-constructed, keep them (for types whose zero bytes are the value
// zero: double, integers). A large block is a fresh anonymous mapping, so
// the pages never written stay the system's shared zero page and count for
// nothing in the process's resident memory, even when read; a small one
// comes from calloc.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
#if defined(__unix__)
    if (n * sizeof(T) >= kMapped) {
      void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      return static_cast<T*>(p);
    }
#endif
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
#if defined(__unix__)
    if (n * sizeof(T) >= kMapped) {
      munmap(p, n * sizeof(T));
      return;
    }
#endif
    std::free(p);
  }

  // Default construction leaves the zero bytes as they are.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }

 private:
  static constexpr std::size_t kMapped = std::size_t{1} << 20;
};

// A vector whose new elements are zeros without being written. Only fresh
// storage is zeros: a vector that grows back into storage it held before
// finds there what was written, so build a new one to start from zeros.
template <class T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

}  // namespace ostrevy
