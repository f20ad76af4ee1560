// The dialogue event of the older language (W-script): task 1012 (work 0, draw 6), a scene run
// from a "script_event" block of a W-script enemy's file with portraits and text pages (no name
// plates, no choice, no stage clear). While it exists the stage script does not work and the
// player moves but does not shoot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "script/wscript_base.h"
#include "stg/world/dialogue_portrait.h"
#include "stg/world/dialogue_text_page.h"

class CSTGEventScript : public CWScriptBase, public CTaskWorkSpace {
 public:
  // `name`: the script's name (the caption of its error boxes; the enemy's Event gives "0");
  // `text`: the whole file's text; [start, end): the event block in it. A text that does not
  // prepare ends the event on its first frame without "@Initialize". Without a text, `name` is a
  // file below the application folder, looked for on disk and then in the archives.
  CSTGEventScript(const std::string& name, const std::string& text, size_t start, size_t end);
  // The stage script works again; "@Finalize" runs unless the script failed; the player shoots.
  ~CSTGEventScript() override;

  int ExecuteCommand(const std::string& name, const std::vector<std::string>& arguments) override;
  double CallFunction(const std::string& name, const std::vector<std::string>& arguments) override {
    return CallCommonFunction(name, arguments);
  }

  void Work() override;
  void Render() override;

  // "LEFT" (blanks removed, exact) is the left side, anything else the right one.
  static bool IsLeftSide(const std::string& argument);
  EventPortrait* Portrait(const std::string& side) {
    return IsLeftSide(side) ? m_left.get() : m_right.get();
  }

  static constexpr int32_t kStartWait = 20;

  int32_t m_windowHeight = 0;
  int32_t m_step = 0;
  std::unique_ptr<WScriptEventTextPage> m_page;
  std::unique_ptr<EventPortrait> m_left;
  std::unique_ptr<EventPortrait> m_right;

 protected:
  void LeavePlay() override;

 private:
  // The text of a named event file below the application folder, from the disk or an archive;
  // 0 when it is nowhere, damaged, or does not prepare.
  int LoadNamedText(const std::string& name);

  size_t m_blockStart;
  // 1 once @Initialize ran (the text prepared).
  int32_t m_loaded = 0;
};
