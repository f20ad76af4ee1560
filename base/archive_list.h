// The registered PACK_FILE archives: names relative to the application folder, in registration
// order. The application object registers "qv_lar.dat"; scripts, replays and the stage-play
// object add and remove more. Resource loaders search them after the disk.
#pragma once

#include <string>
#include <vector>

class CArchiveList {
 public:
  // Registers an archive; refuses (with the message box of the archive rules) one whose entry
  // names clash with an archive already registered.
  void Add(const std::string& name);
  // Removes every registered name equal to the argument (exact, case-sensitive).
  void Remove(const std::string& name);
  const std::vector<std::string>& Names() const { return names_; }
  void Clear() { names_.clear(); }

 private:
  std::vector<std::string> names_;
};

// The one archive list of the program.
CArchiveList& GetArchiveList();
