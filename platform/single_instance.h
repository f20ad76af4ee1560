// One running engine per user: the named lock the engine takes at start. A second copy finds it
// held and ends at once. The kernel drops the lock when the holder ends, even by a crash, so a
// stale lock never keeps the engine from starting.
#pragma once

#include <string>

namespace plat {

class SingleInstance {
 public:
  // Takes the lock of that name: the file <name>.lock in $XDG_RUNTIME_DIR, else a per-user file
  // <name>-<uid>.lock in the temporary folder.
  explicit SingleInstance(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the lock. False when another holds it, or when the lock file
  // could not be made (the engine then ends as a second copy would).
  bool Acquired() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // The lock file's path for a name, as the constructor chooses it.
  static std::string LockPath(const std::string& name);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace plat
