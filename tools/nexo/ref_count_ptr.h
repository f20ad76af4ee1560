// nexo::RefCountPtr: a shared pointer with two counters, one for the references to the object
// and one for the holders of the counters. Copies may be made and released on different
// threads; the object itself is not locked.
#pragma once

#include <atomic>
#include <cstdint>

namespace nexo {

template <typename T>
class RefCountPtr {
 public:
  RefCountPtr() = default;
  // Takes the object (may be null: an empty pointer).
  explicit RefCountPtr(T* object) {
    if (object == nullptr) return;
    references_ = new std::atomic<int32_t>(0);
    holders_ = new std::atomic<int32_t>(0);
    ++*references_;
    ++*holders_;
    object_ = object;
  }
  RefCountPtr(const RefCountPtr& other) { CopyFrom(other); }
  // A pointer to a derived object; both share the counters.
  template <typename U>
  RefCountPtr(const RefCountPtr<U>& other) {  // NOLINT: converting like a raw pointer
    CopyFields(other.references_, other.holders_, other.object_);
  }
  ~RefCountPtr() { Release(); }

  // Copies before releasing, so that assigning the only holder to itself keeps the object.
  RefCountPtr& operator=(const RefCountPtr& other) {
    RefCountPtr copy(other);
    Swap(copy);
    return *this;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  int32_t GetReferenceCount() const { return references_ != nullptr ? references_->load() : 0; }

 private:
  template <typename U>
  friend class RefCountPtr;

  void CopyFrom(const RefCountPtr& other) {
    CopyFields(other.references_, other.holders_, other.object_);
  }
  void CopyFields(std::atomic<int32_t>* references, std::atomic<int32_t>* holders, T* object) {
    if (references == nullptr) return;
    references_ = references;
    holders_ = holders;
    object_ = object;
    references_->fetch_add(1);
    holders_->fetch_add(1);
  }
  void Release() {
    if (references_ == nullptr) return;
    if (references_->fetch_sub(1) == 1) {
      delete object_;
    }
    object_ = nullptr;
    if (holders_->fetch_sub(1) == 1) {
      delete references_;
      delete holders_;
    }
    references_ = nullptr;
    holders_ = nullptr;
  }
  void Swap(RefCountPtr& other) {
    std::swap(references_, other.references_);
    std::swap(holders_, other.holders_);
    std::swap(object_, other.object_);
  }

  std::atomic<int32_t>* references_ = nullptr;
  std::atomic<int32_t>* holders_ = nullptr;
  T* object_ = nullptr;
};

}  // namespace nexo
