// The dialogue event of the compiling language: task 1012 (work 0, draw 6), a scene run from a
// "script_event" block over the play field: portraits that slide in from the bottom corners,
// name plates that fade in above the text window, text pages, a choice between two answers and
// the stage clear. While it exists the player moves but does not shoot (task value 2).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "base/task_id.h"
#include "stg/host/compiled_script_cache.h"
#include "stg/host/menu_base.h"
#include "stg/host/script_kw_base.h"
#include "stg/world/dialogue_portrait.h"
#include "stg/world/dialogue_text_page.h"

class CTextureData;
class CSTGEventScriptKW;
class CSTGPlayState;

// A name plate above the text window: a named picture, or a small and a big text over a backing
// strip. It fades in by 4 a frame and, once told to go, out by 4 a frame and is gone on the
// 61st frame.
class EventNamePlate {
 public:
  // A text plate (both texts rendered now in the colours of the KW colour code).
  EventNamePlate(int32_t side, int32_t color, const std::string& small_text,
                 const std::string& big_text);
  // An image plate.
  EventNamePlate(int32_t side, const std::string& texture_name);
  ~EventNamePlate();
  EventNamePlate(const EventNamePlate&) = delete;
  EventNamePlate& operator=(const EventNamePlate&) = delete;

  // One frame; false on the frame a fading plate is gone (the event then deletes it).
  bool Work();
  void Draw() const;
  void StartFadeOut() {
    m_frameCounter = 0;
    m_fadingOut = 1;
  }

  int32_t m_frameCounter = 0;
  int32_t m_alpha = 0;
  int32_t m_fadingOut = 0;
  uint8_t m_image = 0;
  std::unique_ptr<CTextureData> m_smallText;
  std::unique_ptr<CTextureData> m_bigText;
  std::string m_textureName;
  int32_t m_side = 0;  // 0 left, 1 right
};

class CSTGEventScriptKW : public CTaskWorkSpace, public CSTGScriptKWBase {
 public:
  // The choice menu of Select: two answers, one under the other in the text window; the cursor
  // row answers when the shot key is pushed (after 30 frames) or after 600 frames.
  class Select : public CMenuBase {
   public:
    Select(const std::string& first, const std::string& second);
    // One frame; false on the frame the choice is made (cursor row + 1 into `choice`).
    bool Step(int32_t* choice);
    void Draw();

    int32_t m_counter = 0;
    int32_t m_alpha = 0;
    std::vector<EventTextLine> m_answers;
  };

  // `path`: the script's full path; `text`: the whole file's text, or null to read the file;
  // `block`: the event block's text; `line_offset`: the line breaks before the block. A file that
  // cannot be read ends the event on its first frame; a compile or run-time error shows its box
  // and does the same.
  CSTGEventScriptKW(const std::string& path, std::shared_ptr<const std::string> text,
                    std::shared_ptr<const std::string> block, int32_t line_offset);
  // "Finalize" runs unless the script failed or is suspended (a page, a menu, a wait or a stage
  // clear left unfinished); the player shoots again.
  ~CSTGEventScriptKW() override;

  void Work() override;
  void Render() override;
  ScriptHost ErrorHost() const override { return ScriptHost::kKwEvent; }

  // What the built-ins do (side 0 the left portrait or plate, any other the right one).
  EventPortrait* Portrait(int32_t side) { return side == 0 ? m_left.get() : m_right.get(); }
  void SetChar(int32_t side, const std::string& texture_name);
  void DeleteChar(int32_t side);
  void SetNamePlate(int32_t side, std::unique_ptr<EventNamePlate> plate);
  void DeleteName(int32_t side);
  void ShowPage(const std::string& text, int32_t mode, int32_t frames);
  void ShowSelect(const std::string& first, const std::string& second);
  // Asked by StageClear: performed once the script has returned to this frame's Work.
  void RequestStageClear() { m_stageClearRequested = 1; }

  // Frames from the start to the first "MainLoop" (it runs on the next one).
  static constexpr int32_t kStartWait = 20;
  // The player's task value while an event runs: it moves but does not shoot.
  static constexpr int32_t kPlayerHoldsFire = 2;

  int32_t m_windowHeight = 0;
  int32_t m_wait = 0;
  int32_t m_step = 0;
  int32_t m_choice = 1;
  int32_t m_end = 0;
  EventTextLine m_line1;
  EventTextLine m_line2;
  std::unique_ptr<EventTextPage> m_page;
  std::unique_ptr<Select> m_menu;
  std::unique_ptr<EventPortrait> m_left;
  std::unique_ptr<EventPortrait> m_right;
  std::unique_ptr<EventNamePlate> m_leftName;
  std::unique_ptr<EventNamePlate> m_rightName;
  int32_t m_stageClearRequested = 0;

 protected:
  void LeavePlay() override;

 private:
  // This event and the stage's tasks stop and the stage-clear screen starts (::StartStageClear).
  // When the task manager makes no stage-clear screen the play ends there, which deletes this
  // event: nothing may follow the call.
  void StartStageClear();

  kw::event_handle m_mainLoop;
};

// Adds a KW event for a named block of the play's compiled-script cache, as CreateEventFromScript
// and the enemy's Event do once they found the block: the host's script path and file text, the
// block's text and line offset, task 1012 (work 0, draw 6), then every enemy bullet becomes an
// item. Nothing (false) while an event exists or without a task manager. AddEventTask is the
// same without the bullets' change.
bool AddEventTask(const std::string& path, std::shared_ptr<const std::string> text,
                  std::shared_ptr<const std::string> block, int32_t line_offset);
bool AddEventFromScriptBlock(const std::string& path, std::shared_ptr<const std::string> text,
                             const ScriptBlock& block);
