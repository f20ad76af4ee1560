// Marks a shot script keeps for the length of a scope: the flag that it is inside one of its
// events, and the number of shot scripts being constructed one inside the other (which bounds
// how deep their "Initialize" events may nest).
#pragma once

namespace shot_scope {

// Shot scripts being constructed one inside the other, at most. Each level keeps a constructor,
// a script run and a built-in call on the native stack, so a block that makes itself (or a
// cycle of blocks) would otherwise overflow it; a script meets a handful of levels, and sixteen
// also keep a block that makes two of itself at every level to some tens of thousands of bullets.
constexpr int kMaxNestedShotScripts = 16;

// Sets a flag for the length of a scope.
class Flag {
 public:
  explicit Flag(bool* flag) : flag_(flag) { *flag_ = true; }
  ~Flag() { *flag_ = false; }
  Flag(const Flag&) = delete;
  Flag& operator=(const Flag&) = delete;

 private:
  bool* flag_;
};

// Counts a level for the length of a scope.
class Depth {
 public:
  explicit Depth(int* depth) : depth_(depth) { ++*depth_; }
  ~Depth() { --*depth_; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;

 private:
  int* depth_;
};

}  // namespace shot_scope
