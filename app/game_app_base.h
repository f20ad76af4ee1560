// The application object's base: start-up before the loop, the message loop, and the state
// every part of the engine shares with the application (running and active flags, folder).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"

class CError;
class MersenneTwister;

class CGameAppBase {
 public:
  CGameAppBase();
  // Logs the end, deletes the log object and empties the archive list.
  virtual ~CGameAppBase();
  CGameAppBase(const CGameAppBase&) = delete;
  CGameAppBase& operator=(const CGameAppBase&) = delete;

  // 0 is a failure: the loop does not start.
  virtual int Initialize() { return 1; }
  virtual int Finalize() { return 1; }
  // One frame; 0 ends the loop.
  virtual int Frame() { return 1; }

  // Flags, the settings' start values and config.dat's "Device" record, the folder, the log.
  void Start();
  // Initialize, the message loop, Finalize. 1 after a normal end; 0 when the running flag was
  // already 0 or Initialize failed.
  int Run();

  std::string GetAppDirectory() const { return m_appDirectory; }
  // The engine's single game random source (scripts' rand and the game world draw from it).
  double GetRandom(double low, double high);
  int32_t GetRandomInt(int32_t low, int32_t high);
  void SetRandomSeed(uint32_t seed);
  // Counted (base/archive_list.h): 1 when the caller now holds the archive and owes one
  // RemoveArchiveFile, 0 when it was refused.
  int AddArchiveFile(const std::string& name);
  void RemoveArchiveFile(const std::string& name);

  // The clock the loop sleeps on and the controllers pace by (tests use a fake one).
  plat::Clock& GetClock() const { return *m_clock; }
  void SetClock(plat::Clock& clock) { m_clock = &clock; }

  // A stepped run (tests, benchmarks, headless plays; before Start): the loop and everything
  // that reads the time run on a clock that only the loop's own sleeps move, each returning at
  // once, so frames follow each other as fast as they can while the game sees a steady 60 a
  // second. Frames run whether or not the window has the focus, and every frame is drawn.
  void EnableStepping();

  // 1 while the loop is to go on.
  int32_t m_running = 0;
  // 1 while the game window is active: no frame runs while it is 0.
  int32_t m_active = 0;

 protected:
  // Drive and folder of the program, ending in a backslash (code page 932).
  std::string m_appDirectory;
  plat::Clock* m_clock;
  // The log object, from Start to the destructor.
  CError* m_pError = nullptr;
  MersenneTwister* m_pRandom;
  bool m_stepping = false;
  std::unique_ptr<plat::SteppingClock> m_steppingClock;
};

// The application object while it exists (set by its constructor).
extern CGameAppBase* g_pApp;
