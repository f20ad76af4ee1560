/*
 * Maps small integer ids to sound files on top of the general sound layer. Construction records
 * only file names; LoadSystemSEs later loads the files, and PlaySystemSE looks up an id and queues
 * its sound. Both build the path from the same folder prefix and table entry, so they name a sound
 * identically.
 */
#include "directx/system_sound.h"

namespace {

// Folder of the system sound effects, relative to the application folder.
constexpr const char* kSystemSEFolder = "se\\";

// The system sound effects by id, in the order the table is built.
const SystemSEEntry kSystemSEs[] = {
    {0, "sePlayerShot01.wav"},
    {1, "sePlayerSpellCard.wav"},
    {2, "sePlayerCollision.wav"},
    {3, "seBomb_SoranA.wav"},
    {4, "seBomb_SoranB.wav"},
    {5, "seBomb_TelviaA.wav"},
    {6, "seBomb_TelviaA_Star.wav"},
    {7, "seBomb_TelviaB.wav"},
    {8, "seEnemyExplode01.wav"},
    {9, "seExplode01.wav"},
    {10, "seGraze.wav"},
    {11, "seScore.wav"},
    {12, "se1UP.wav"},
    {13, "seUseSpellCard.wav"},
    {14, "seGetSpellCardBonus.wav"},
    {15, "seSuperNaturalBorder1.wav"},
    {16, "seSuperNaturalBorder2.wav"},
};

}  // namespace

CSystemSound* g_pSystemSound = nullptr;

CSystemSound::CSystemSound(void* window, int musicLayer, std::unique_ptr<snd::Device> device) {
  g_pSystemSound = this;
  Initialize(window, musicLayer, std::move(device));
  for (const SystemSEEntry& e : kSystemSEs) AddSystemSE(e.file, e.id);
}

// The global pointer is cleared only if it still names this object, so destroying an older
// instance leaves a newer one registered.
CSystemSound::~CSystemSound() {
  table_.clear();
  Shutdown();
  if (g_pSystemSound == this) g_pSystemSound = nullptr;
}

void CSystemSound::AddSystemSE(const std::string& file, int id) { table_.push_back({id, file}); }

int CSystemSound::LoadSystemSEs() {
  for (const SystemSEEntry& e : table_) LoadSound(kSystemSEFolder + e.file);
  return 1;
}

int CSystemSound::PlaySystemSE(int id) {
  for (const SystemSEEntry& e : table_) {
    // The scan stops at the first match, so a later duplicate id is never played.
    if (e.id != id) continue;
    PlaySoundDeferred(kSystemSEFolder + e.file, 0, 1, 0, 0);
    return 1;
  }
  return 0;
}
