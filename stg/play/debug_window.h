// The debug window a script opens with CreateDebugWindow: a separate window with the pages Log,
// Info, Texture, Sound and Script, owned by the stage-play object. Its contents live in a
// DebugWindowModel that the window follows; where no display exists the window's widgets are
// the widget layer's models and nothing is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stg/play/debug_window_model.h"

struct STGResource;
namespace ui {
class ListView;
class TabControl;
class TextLog;
class Window;
}  // namespace ui

class CSTGDebugWindow {
 public:
  // The Texture and Sound pages start with the play's textures and sounds so far (the Script
  // page starts empty); the Log page is shown.
  explicit CSTGDebugWindow(const std::vector<STGResource>& resources);
  ~CSTGDebugWindow();
  CSTGDebugWindow(const CSTGDebugWindow&) = delete;
  CSTGDebugWindow& operator=(const CSTGDebugWindow&) = delete;

  int WriteLog(const std::string& text);
  int SetInfoText(int32_t row, const std::string& label, const std::string& text);
  int SetInfoValue(int32_t row, const std::string& label, double value);
  // Kind 0 Texture, 1 Sound, 2 Script; other kinds nothing.
  void AddResource(int32_t kind, const std::string& path);
  // The page's result: 1, -1 when the path is not listed; 0 for another kind.
  int RemoveResource(int32_t kind, const std::string& path);
  void ClearResources();
  void ShowPage(int32_t index);
  // Shown again after its close box hid it, its contents kept.
  void Show();
  // What closing the window does: it is hidden, never destroyed.
  void Hide();

  const DebugWindowModel& Model() const { return m_model; }
  // The window's widgets, for tests.
  ui::Window* GetWindow() const;
  ui::TabControl* GetTabs() const;
  ui::ListView* GetList(DebugWindowModel::Page page) const;
  ui::TextLog* GetLog() const;

  class View;

 private:
  DebugWindowModel m_model;
  std::unique_ptr<View> m_view;
};
