// The engine's global sound object: the sound layer plus the table of the engine's own sound
// effects, each played by a small integer id from the files under "se\".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "directx/direct_sound.h"

struct SystemSEEntry {
  int32_t id;
  std::string file;
};

class CSystemSound : public CDirectSound {
 public:
  // Initializes the sound layer (the application passes musicLayer 1), then builds the table.
  CSystemSound(void* window, int musicLayer, std::unique_ptr<snd::Device> device = nullptr);
  ~CSystemSound() override;

  // Appends an entry (ids are not checked for duplicates: the first one wins).
  void AddSystemSE(const std::string& file, int id);
  // Loads every entry's "se\" file; a file that does not load simply stays silent. Returns 1.
  int LoadSystemSEs();
  // Asks for the effect on the next drawn frame; 1, or 0 for an id with no entry.
  int PlaySystemSE(int id);

  const std::vector<SystemSEEntry>& GetSystemSEs() const { return table_; }

 private:
  std::vector<SystemSEEntry> table_;
};

// The application's sound object while it exists (set by its constructor, cleared by its
// destructor).
extern CSystemSound* g_pSystemSound;
