// What the older script interpreter needs of the layers around it, as interfaces those layers
// register: the sound layer and texture manager (the common commands), the game's random
// generator (rand) and the enemy task (GetEnemyNum, GetEnemyBossLife).
#pragma once

#include <cstdint>
#include <string>

// The five resource operations of the common commands. The defaults here do nothing, and are
// what the commands reach while no services are registered; the application registers its
// binding to the sound layer and texture manager, a test its own to record the calls.
class WScriptServices {
 public:
  // The texture format the commands ask for (A8R8G8B8, as the graphics layer numbers it).
  static constexpr int kFormatA8R8G8B8 = 21;
  // Pure opaque black becomes transparent.
  static constexpr uint32_t kColorKeyBlack = 0xFF000000u;

  virtual ~WScriptServices();
  virtual void LoadSound(const std::string& name);
  virtual void PlaySound(const std::string& name, int loopCount, double loopStart,
                         double loopEnd);
  virtual void DeleteSound(const std::string& name);
  virtual void LoadTexture(const std::string& name, uint32_t colorKey, int format);
  virtual void DeleteTexture(const std::string& name);
};

// The registered services (null: the defaults again, which do nothing). Not owned.
void SetWScriptServices(WScriptServices* services);
WScriptServices& GetWScriptServices();

// What the two enemy functions read of the enemy task (task 1007). The game world registers it;
// while none is registered both read 0.
class WScriptEnemyQuery {
 public:
  virtual ~WScriptEnemyQuery();
  // Occupied enemy slots (the boss and every child); 0 without the enemy task.
  virtual int GetEnemyNum() = 0;
  // The boss's (enemy id 0) life; 0 without the task or the boss.
  virtual double GetEnemyBossLife() = 0;
};

// Not owned; null unregisters.
void SetWScriptEnemyQuery(WScriptEnemyQuery* query);
WScriptEnemyQuery* GetWScriptEnemyQuery();

// A uniform real between the two bounds from the registered generator.
double WScriptGetRandom(double low, double high);
