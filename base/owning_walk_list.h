// The owning list of a manager whose objects come and go while it walks them: the task list, and
// the effects, shots, items and enemies of a play.
//
// The list owns every object in it (an object comes in by unique_ptr into a slot: appended, or
// placed into an empty slot of a list made with a fixed number of them). A walk visits the slots
// by index in slot order and reads the end again at every step, so objects appended during a walk
// are reached in that same walk. From inside any walk an object may add objects, empty any slot
// (its own too), start another walk of the same list, or destroy the list's owner:
//  - Remove empties the slot and keeps the object until its owner frees the removed objects
//    (FreeRemoved): at once outside walks, else when the outermost walk has ended. The owner
//    picks the moment (at once, or at the end of its frame's work), so an object is never freed
//    while a walk may still be inside it.
//  - Compact drops the emptied slots, keeping the order, and only while no walk runs.
//  - When the list is destroyed under a walk (an object's Work deleted the owner), every walk
//    under way stops before its next step and returns false, and the objects still alive (the
//    removed ones, those left in slots) are freed once the outermost walk has returned. A caller
//    that sees false touches nothing of its owner and returns.
// A walk costs what a loop over a vector of pointers does: per slot one load and a null check,
// and a fetch ahead of the object a few slots on.
// The bounds it reads live in the walk's own frame, which the list moves on every append and
// empties when it is destroyed; that is what lets a walk outlive the list without a check of its
// own per step.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
class OwningWalkList {
 public:
  OwningWalkList() = default;
  // A list of `fixed_slots` empty slots, filled by Place.
  explicit OwningWalkList(size_t fixed_slots) : m_slots(fixed_slots) {}
  // Destroys what is left in slot order; under a walk, hands it to the outermost walk instead.
  ~OwningWalkList() {
    if (m_walk == nullptr) {
      // Each slot empties before its object goes, so that a destructor never finds itself.
      for (size_t i = 0; i < m_slots.size(); ++i) {
        std::unique_ptr<T> gone = std::move(m_slots[i]);
      }
      m_removed.clear();
      return;
    }
    Frame* outermost = m_walk;
    for (Frame* f = m_walk; f != nullptr; f = f->outer) {
      f->list = nullptr;
      f->data = nullptr;
      f->size = 0;
      outermost = f;
    }
    outermost->orphans = std::move(m_removed);
    for (std::unique_ptr<T>& p : m_slots) {
      if (p != nullptr) outermost->orphans.push_back(std::move(p));
    }
  }
  OwningWalkList(const OwningWalkList&) = delete;
  OwningWalkList& operator=(const OwningWalkList&) = delete;

  // Room for n slots and n removed objects, so that a busy frame need not grow either.
  void Reserve(size_t n) {
    m_slots.reserve(n);
    m_removed.reserve(n);
  }

  // Appends the object; the slot it takes, which stays its own until Compact.
  size_t Add(std::unique_ptr<T> object) {
    m_slots.push_back(std::move(object));
    // The append may have moved the slots: the walks under way follow them.
    for (Frame* f = m_walk; f != nullptr; f = f->outer) {
      f->data = m_slots.data();
      f->size = m_slots.size();
    }
    return m_slots.size() - 1;
  }
  // Into a slot that is empty.
  void Place(size_t slot, std::unique_ptr<T> object) {
    assert(slot < m_slots.size() && m_slots[slot] == nullptr);
    m_slots[slot] = std::move(object);
  }

  // Slots, the emptied ones counted.
  size_t size() const { return m_slots.size(); }
  // The object in the slot, or null.
  T* operator[](size_t slot) const { return m_slots[slot].get(); }
  // Occupied slots.
  size_t Count() const {
    size_t n = 0;
    for (const std::unique_ptr<T>& p : m_slots) n += p != nullptr ? 1 : 0;
    return n;
  }
  // The first slot holding the object, or npos.
  static constexpr size_t npos = static_cast<size_t>(-1);
  size_t Find(const T* object) const {
    for (size_t i = 0; i < m_slots.size(); ++i) {
      if (m_slots[i].get() == object && object != nullptr) return i;
    }
    return npos;
  }

  // Empties the slot; the object is freed once no walk runs (nothing when the slot is empty).
  void Remove(size_t slot) {
    if (m_slots[slot] != nullptr) m_removed.push_back(std::move(m_slots[slot]));
  }
  // Frees the removed objects now; while a walk runs, once the outermost walk has ended.
  void FreeRemoved() {
    if (m_walk != nullptr) {
      m_freeAfterWalk = true;
      return;
    }
    m_freeAfterWalk = false;
    if (m_removed.empty()) return;
    // A destructor may remove further objects: those wait for the next time.
    std::vector<std::unique_ptr<T>> gone;
    gone.swap(m_removed);
    gone.clear();
    // The room comes back, so that a steady frame allocates nothing here.
    if (m_removed.empty()) m_removed.swap(gone);
  }

  // Drops the emptied slots, keeping the order, and calls renumber(object, new_slot) for each
  // object whose slot changed. Nothing while a walk runs.
  template <typename Renumber>
  void Compact(Renumber renumber) {
    if (m_walk != nullptr) return;
    size_t kept = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
      if (m_slots[i] == nullptr) continue;
      if (kept != i) {
        m_slots[kept] = std::move(m_slots[i]);
        renumber(m_slots[kept].get(), kept);
      }
      ++kept;
    }
    m_slots.resize(kept);
  }
  void Compact() {
    Compact([](T*, size_t) {});
  }

  bool Walking() const { return m_walk != nullptr; }

  // Calls fn(object) for every occupied slot in slot order, slots appended meanwhile included.
  // False when the list was destroyed under the walk.
  template <typename Fn>
  bool Walk(Fn&& fn) {
    Frame frame(this);
    for (size_t i = 0; i < frame.size; ++i) {
      // The objects live apart on the heap: the one a few steps ahead is fetched while this one
      // works, the lines of its first kAheadBytes (where the hot members are) at least. The heap
      // aligns objects to 16 bytes only, so those bytes may reach into a fourth line: the last
      // fetch is of their last byte (the third line again when the object starts a line).
      if (i + kAhead < frame.size) {
        if (const char* ahead = reinterpret_cast<const char*>(frame.data[i + kAhead].get())) {
          __builtin_prefetch(ahead);
          __builtin_prefetch(ahead + 64);
          __builtin_prefetch(ahead + 128);
          __builtin_prefetch(ahead + kAheadBytes - 1);
        }
      }
      if (T* object = frame.data[i].get()) fn(object);
    }
    return frame.list != nullptr;
  }

 private:
  // How many slots ahead a walk fetches, and how much of the object.
  static constexpr size_t kAhead = 8;
  static constexpr size_t kAheadBytes = 192;
  // One walk under way, on the walker's stack.
  struct Frame {
    explicit Frame(OwningWalkList* l)
        : data(l->m_slots.data()), size(l->m_slots.size()), outer(l->m_walk), list(l) {
      l->m_walk = this;
    }
    ~Frame() {
      if (list == nullptr) return;  // the orphans go with the frame
      list->m_walk = outer;
      if (outer == nullptr && list->m_freeAfterWalk) list->FreeRemoved();
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    std::unique_ptr<T>* data;
    size_t size;
    Frame* outer;
    // Null once the list is gone.
    OwningWalkList* list;
    // What the destroyed list left to the outermost walk.
    std::vector<std::unique_ptr<T>> orphans;
  };

  std::vector<std::unique_ptr<T>> m_slots;
  std::vector<std::unique_ptr<T>> m_removed;
  Frame* m_walk = nullptr;
  // FreeRemoved was asked for during a walk.
  bool m_freeAfterWalk = false;
};
