// The system task (task 0, alive for the whole run) as the layers below the application see
// it: slow motion, the digit font, scene changes, the player list, the menus' saved selection,
// the option record, the script index cache and the snapshots. The application's CSystem is the
// one implementation; the game and the screens reach it through g_pSystem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/player_info.h"
#include "base/script_index.h"
#include "base/task.h"

// What the front-end screens remember between scenes; only they write and read it.
struct SavedSelection {
  struct Cursor {
    int32_t row = 0;
    int32_t page = 0;
  };
  // The list types that keep a cursor, in the order of `lists`.
  static constexpr int32_t kListTypes[4] = {256, 0, 1, 2};  // all, single, plural, stage

  // The (row, page) pair kept for a list type, or null for a type that keeps none.
  Cursor* ListCursor(int32_t list_type) {
    for (int i = 0; i < 4; ++i) {
      if (kListTypes[i] == list_type) return &lists[i];
    }
    return nullptr;
  }

  int32_t unused = 0;  // nothing sets it
  int32_t titleRow = 0;
  Cursor lists[4];
  // The folder view: cursor rows and pages of the parent folders it was entered from, and the
  // folder it shows.
  std::vector<int32_t> folderRows;
  std::vector<int32_t> folderPages;
  std::string folder = "script";
  // Offered again by the replay slot list and the name entry; written after a replay is saved.
  std::string replayName;
  Cursor player;
  PlayerInfoRecord chosenPlayer;
  // The player list the player was chosen from; "NULL" while none was ever chosen.
  std::string chosenPlayerList = "NULL";
};

class CSystemTask : public CTaskWorkSpace {
 public:
  // Slow motion from two independent sources: 0 the spell cards and the player, 1 the enemies
  // and the stage. A negative level is 0 (off); setting any level restarts the slow counter. 1,
  // or 0 for another index (nothing changes).
  virtual int SetSlow(int index, int level) = 0;
  // True on a frame that slow motion skips: no input update and no Work pass. Called once per
  // frame.
  virtual bool IsSlowSkipFrame() = 0;

  // The decimal digits of the value (at least `minimum_digits`, zero-padded) from the digit font,
  // each size / 2 wide and size high, the first at (x, y). With `redraw_frame` 1 during a play
  // the frame image is first copied onto each digit's cell. A negative value draws as 0.
  virtual void DrawNumber(float x, float y, int64_t value, int32_t size, int32_t minimum_digits,
                          int32_t redraw_frame, uint32_t colour) = 0;

  // Ends the current scene: every task but this one goes (mode 1 keeps the script lists, tasks
  // 6 and 7); mode 0 then adds the title, mode 1 shows the lists again and resumes them.
  virtual void EndScene(int mode) = 0;

  // "SORAN,TELVIA," and the player scripts found under player\ at start, each followed by ",".
  virtual std::string GetPlayerList() const = 0;
  virtual SavedSelection& GetSavedSelection() = 0;
  // config.dat's "Option" record as read at start (zeros without one).
  virtual const OptionRecord& GetOptionRecord() const = 0;

  // The script index cache in the application folder's script_index.dat (see CScriptIndex): a
  // scan runs LoadScriptIndex, then for every script file or archive FindScriptIndex (a hit) or
  // reads it and calls AddScriptIndex once per script found, then SaveScriptIndex.
  virtual int LoadScriptIndex() = 0;
  virtual const ScriptIndexEntry* FindScriptIndex(const ScriptIndexEntry& key,
                                                  ScriptIndexList& output) = 0;
  virtual int AddScriptIndex(const ScriptIndexEntry& entry) = 0;
  virtual int SaveScriptIndex() = 0;

  // A script's capture of the screen rectangle (left, top, right, bottom) into a BMP file; the
  // path is relative to the application folder and must lie under snapshot\, script\ or
  // player\. True when queued: the next drawn frame saves it.
  virtual bool RequestSnapShot(const std::string& path, int32_t left, int32_t top, int32_t right,
                               int32_t bottom) = 0;

  // The frame sequence's hooks: the HOME key's captures (queued before the frame that saves
  // them); saving, between a drawn frame's Render pass and its presentation; and dropping
  // the queue after the AfterFrame pass. The last two run only while captures wait.
  virtual void QueueKeySnapShots() = 0;
  virtual void SaveQueuedSnapShots() = 0;
  virtual void ClearSnapShots() = 0;
  virtual bool HasQueuedSnapShots() const = 0;
};

// The system task while it exists (set by its constructor, cleared by its leaving step).
extern CSystemTask* g_pSystem;
