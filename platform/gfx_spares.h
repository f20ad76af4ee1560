// The GL device's spare objects: textures and depth buffers their owners gave back, kept for
// later ones of the same kind, size and format. A play loads the same pictures, pauses into the
// same targets and draws the same texts as the play before; without spares the driver freed
// their memory and allocated it again for each, amid its steady allocations of every frame, and
// the render thread's heap kept more of its pages play after play. The shelf is bounded in
// bytes and in objects (the oldest go first), and a spare is handed out again only once a frame
// has gone to the window since it came back: a draw of the frame it left may still be waiting
// for the rasterizer, and new texels for it would make the driver finish that frame first.
//
// What the device hands out holds what its maker starts it with, whether or not the frame is
// drawn: a plain texture the texels its owner uploads at once; a render target transparent black
// and a depth buffer 1.0, spare or new (a new GL object's content is undefined). The device
// fills a target or depth buffer before it is first drawn into, drawn from or read, unless a
// clear or an upload covers it whole first: the owners' own first clear is dropped in a frame
// that is not drawn, and a spare target would otherwise show what its last owner drew. A run
// that draws nothing fills nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx_types.h"

namespace gfx {

// What a spare can stand in for.
struct SpareKey {
  enum Kind { kTexture, kTarget, kDepth };  // a plain texture, a render target's, a depth buffer
  Kind kind;
  int width, height;
  Format format;
  bool operator==(const SpareKey&) const = default;
  // Its texels' bytes (two a depth texel).
  size_t Bytes() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           static_cast<size_t>(kind == kDepth ? 2 : BytesPerTexel(format));
  }
};

class SpareShelf {
 public:
  SpareShelf(size_t max_bytes, size_t max_objects)
      : max_bytes_(max_bytes), max_objects_(max_objects) {}

  // Keeps the object given back in frame `frame`. What passes the bound goes through
  // destroy(name, key): the oldest spares, or this one when it alone is larger than the bound.
  template <typename Destroy>
  void Give(uint32_t name, const SpareKey& key, uint64_t frame, Destroy&& destroy) {
    if (key.Bytes() > max_bytes_ || max_objects_ == 0) {
      destroy(name, key);
      return;
    }
    spares_.push_back({name, key, frame});
    bytes_ += key.Bytes();
    size_t oldest = 0;
    while (bytes_ > max_bytes_ || spares_.size() - oldest > max_objects_) {
      destroy(spares_[oldest].name, spares_[oldest].key);
      bytes_ -= spares_[oldest].key.Bytes();
      ++oldest;
    }
    spares_.erase(spares_.begin(), spares_.begin() + static_cast<std::ptrdiff_t>(oldest));
  }
  // A spare of that key given back before frame `frame` (the latest such), now the caller's;
  // 0 when there is none.
  uint32_t Take(const SpareKey& key, uint64_t frame) {
    for (size_t i = spares_.size(); i-- > 0;) {
      if (spares_[i].key != key || spares_[i].frame >= frame) continue;
      const uint32_t name = spares_[i].name;
      bytes_ -= key.Bytes();
      spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(i));
      return name;
    }
    return 0;
  }
  // Every spare through destroy(name, key); the shelf is empty afterwards.
  template <typename Destroy>
  void Clear(Destroy&& destroy) {
    for (const Spare& s : spares_) destroy(s.name, s.key);
    spares_.clear();
    bytes_ = 0;
  }

  size_t Bytes() const { return bytes_; }
  size_t Count() const { return spares_.size(); }

 private:
  struct Spare {
    uint32_t name;
    SpareKey key;
    uint64_t frame;
  };
  size_t max_bytes_, max_objects_;
  std::vector<Spare> spares_;  // oldest first
  size_t bytes_ = 0;
};

}  // namespace gfx
