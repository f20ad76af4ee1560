// Memory on pages of its own, for the few tables of a play that run to megabytes (the bullet
// and effect id tables, the sprite batches): mapped when made and given back to the system
// when destroyed. Kept out of the heap, such a table leaves no hole there for the small objects
// of later plays to fill, each play a little differently, so that the heap does not keep more
// of its pages play after play. Its pages read as zero until written and take no memory until
// touched: an id table of a million slots of which a play uses a few thousand costs those few
// pages.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// Under AddressSanitizer the bytes of the last page past an array's end are marked
// unaddressable, so that a write past the end is reported as it is past the end of a heap
// block; a build without the sanitizer does nothing of it.
#if defined(__SANITIZE_ADDRESS__)
#define QV_PAGE_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_PAGE_MEMORY_ASAN 1
#endif
#endif
#ifndef QV_PAGE_MEMORY_ASAN
#define QV_PAGE_MEMORY_ASAN 0
#endif

namespace plat {

// `bytes` of zeros on pages of their own (a whole number of pages is mapped); throws
// std::bad_alloc when the system has no room.
void* MapPages(size_t bytes);
// The same pages grown or shrunk to `new_bytes`, their content kept up to the smaller size
// (the rest reads as zero); they may move. Throws std::bad_alloc, the old pages kept.
void* RemapPages(void* pages, size_t old_bytes, size_t new_bytes);
void UnmapPages(void* pages, size_t bytes);

// An array of T on pages of its own: every element zero bytes at first. Only for types a byte
// copy moves and that need no destructor.
template <typename T>
class PageArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  PageArray() = default;
  explicit PageArray(size_t size)
      : data_(size > 0 ? static_cast<T*>(MapPages(size * sizeof(T))) : nullptr), size_(size) {}
  ~PageArray() {
    if (data_ != nullptr) UnmapPages(data_, size_ * sizeof(T));
  }
  PageArray(PageArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PageArray& operator=(PageArray&& other) noexcept {
    if (this != &other) {
      PageArray gone(std::move(*this));
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  PageArray(const PageArray&) = delete;
  PageArray& operator=(const PageArray&) = delete;

  // `size` elements, those that were kept (up to the smaller size), the new ones zero.
  void Resize(size_t size) {
    if (size == size_) return;
    if (size == 0) {
      *this = PageArray();
    } else if (data_ == nullptr) {
      *this = PageArray(size);
    } else {
      data_ = static_cast<T*>(RemapPages(data_, size_ * sizeof(T), size * sizeof(T)));
      size_ = size;
    }
  }

  size_t size() const { return size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace plat
