// The registered PACK_FILE archives: names relative to the application folder, in registration
// order. The application object registers "qv_lar.dat"; scripts, replays and the stage-play
// object add and remove more. Resource loaders search them after the disk.
//
// Registrations are counted: every Add that succeeds is a hold on the name, every Remove gives
// one hold back, and the name leaves the list with its last hold. So a play that adds and
// removes "qv_lar.dat" (a player or replay may name it) never takes the engine's own archive
// away from it.
#pragma once

#include <string>
#include <vector>

class CArchiveList {
 public:
  // Registers an archive, or takes one more hold on a name already registered; true when the
  // caller now holds the name (and owes one Remove). Refuses (false) an archive that cannot be
  // opened, and (with the message box of the archive rules) one whose entry names clash with an
  // archive already registered.
  bool Add(const std::string& name);
  // Gives back one hold on the name (exact, case-sensitive); the name is unregistered with its
  // last hold. Nothing for a name that is not registered.
  void Remove(const std::string& name);
  const std::vector<std::string>& Names() const { return names_; }
  // The holds on a name; 0 when it is not registered.
  int Holds(const std::string& name) const;
  void Clear() {
    names_.clear();
    holds_.clear();
  }

 private:
  std::vector<std::string> names_;
  std::vector<int> holds_;  // beside names_
};

// The one archive list of the program.
CArchiveList& GetArchiveList();
