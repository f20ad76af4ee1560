/*
 * Shows a DebugWindowModel in a tabbed window and feeds the user's clicks back into it. The
 * class's methods change the model alone; the model reports the change through its Listener, and
 * the View applies it to the widgets. Tab clicks and the close box travel from the window
 * procedure to the owner and so through the model too, which keeps both sides in step. The view
 * and its widgets are built first, then attached as listener, and only then are rows, page and
 * visibility sent. On destruction the listener is detached before the view goes.
 */
#include "stg/play/debug_window.h"

#include <array>

#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/ui.h"
#include "stg/play/stg_system.h"

namespace {

const char* const kTitle = "クイルベインデバッグ用ウィンドウ";
// The key under which Build stores the View pointer on the window; WindowProcedure, being static,
// gets its object back through the same key.
const char* const kBindingProperty = "CSTGDebugWindow";

// Control ids of the window's tab control and of each page's one control, page by page: the
// CSTGDebugWindow pages' LogWindow, InfoWindow, TextureWindow, SoundWindow and ScriptWindow.
constexpr int kTabControlId = 1022;
// Indexed by DebugWindowModel::Page, so the order must follow that enum. The ids differ from one
// another, which lets PageProcedure try the whole list on a page and hit just the control that
// page has.
constexpr int kPageControlIds[DebugWindowModel::kPageCount] = {1023, 1020, 1024, 1025, 1026};
// Where the window first stands and how large it is, in pixels.
constexpr ui::Rect kFirstBounds = {16, 16, 200, 400};

}  // namespace

// The window on the display (or, without one, the widget layer's models): a tab control with
// the five pages over a status bar, kept in step with the model.
class CSTGDebugWindow::View : public DebugWindowModel::Listener {
 public:
  // Runs while the owner is still being constructed, so the owner pointer is stored here and not
  // used. The listener methods use log_, tabs_ and window_ unchecked, so the owner attaches the
  // view only after this constructor has returned.
  explicit View(CSTGDebugWindow* owner) : owner_(owner) {
    ui::StartGtk();
    ui::Window::Params params;
    params.title = cp932::Lit(kTitle);
    params.bounds = kFirstBounds;
    params.dialog_procedure = &View::WindowProcedure;
    params.param = this;
    params.build = [this](ui::Window& w) { Build(w); };
    window_ = ui::Window::Create(params);
  }
  ~View() override {
    // The window may have been destroyed already by other means; it must not be destroyed twice.
    if (window_ != nullptr && !window_->IsDestroyed()) window_->Destroy();
  }

  ui::Window* GetWindow() const { return window_.get(); }
  ui::TabControl* Tabs() const { return tabs_; }
  ui::ListView* List(DebugWindowModel::Page page) const { return lists_[page]; }
  ui::TextLog* Log() const { return log_; }
  ui::StatusBar* Status() const { return status_; }

  void LogAppended(const std::string& appended) override { log_->Append(appended); }
  // Sent after the model has cut its log: text removed from the front cannot be expressed as an
  // append, so the whole remaining text is loaded again.
  void LogReplaced(const std::string& text) override {
    log_->Clear();
    log_->Append(text);
  }
  // Model rows and list rows share their numbering: both append at the end and both delete by
  // index. CellChanged and RowRemoved rely on this when they pass the model's row number straight
  // to the list, so the lists must not be sorted or filled from elsewhere.
  void RowAppended(DebugWindowModel::Page page, const DebugWindowModel::Row& row) override {
    ui::ListView* list = lists_[page];
    if (list == nullptr) return;
    const int r = list->AppendRow();
    for (size_t c = 0; c < row.size(); ++c) list->SetText(r, static_cast<int>(c), row[c]);
  }
  void CellChanged(DebugWindowModel::Page page, int32_t row, int32_t column,
                   const std::string& text) override {
    if (lists_[page] != nullptr) lists_[page]->SetText(row, column, text);
  }
  void RowRemoved(DebugWindowModel::Page page, int32_t row) override {
    if (lists_[page] != nullptr) lists_[page]->DeleteRow(row);
  }
  void PageCleared(DebugWindowModel::Page page) override {
    if (lists_[page] != nullptr) lists_[page]->DeleteAllRows();
  }
  void PageShown(int32_t index) override {
    // Every page is hidden first, so the previous one needs no tracking, and an index outside the
    // tabs, such as the model's -1, leaves none showing.
    for (int i = 0; i < tabs_->PageCount(); ++i) tabs_->GetPage(i)->Hide();
    if (index < 0 || index >= tabs_->PageCount()) return;
    tabs_->GetPage(index)->Show();
    tabs_->SetCurrentPage(index);
  }
  void VisibilityChanged(bool visible) override {
    if (visible) {
      window_->Show();
      window_->Present();
    } else {
      window_->Hide();
    }
  }

 private:
  void Build(ui::Window& w) {
    // Bound before the child widgets are made, so a message arriving during the build already
    // finds the view. Until this line WindowProcedure finds no view and returns 0.
    w.SetProperty(kBindingProperty, this);
    status_ = ui::StatusBar::Create(w);
    tabs_ = ui::TabControl::Create(w, kTabControlId, TabBounds(w.ClientWidth(), w.ClientHeight()));
    for (int i = 0; i < DebugWindowModel::kPageCount; ++i) {
      const auto page_kind = static_cast<DebugWindowModel::Page>(i);
      ui::Page* page = tabs_->AddPage(DebugWindowModel::PageTitle(i));
      page->SetProcedure(&View::PageProcedure);
      const ui::Rect area = {0, 0, page->ClientWidth(), page->ClientHeight()};
      // The Log page gets a text log in place of a list, so lists_[kLog] stays null; that is why
      // the row methods test the list before using it.
      if (page_kind == DebugWindowModel::kLog) {
        log_ = ui::TextLog::Create(*page, kPageControlIds[i], area);
        continue;
      }
      ui::ListView* list = ui::ListView::Create(*page, kPageControlIds[i], area, false);
      list->SetGridLines(true);
      // Columns are added in the order of DebugWindowModel::Columns, which is also the order of
      // the cells in a Row, so a cell's index serves as the list's column number.
      int index = 0;
      for (const DebugWindowModel::Column& c : DebugWindowModel::Columns(page_kind)) {
        list->AddColumn(c.width, index++, c.title);
      }
      lists_[i] = list;
    }
  }

  // Leaves 8 pixels at the left and right, 4 above, and 28 below for the status bar: a client area
  // of 200 by 400 gives a tab control at (8, 4) measuring 184 by 368.
  static ui::Rect TabBounds(int client_width, int client_height) {
    return {8, 4, client_width - 16, client_height - 32};
  }

  static intptr_t WindowProcedure(ui::Widget* widget, unsigned message, uintptr_t wparam,
                                  intptr_t lparam) {
    auto* self = static_cast<View*>(widget->GetProperty(kBindingProperty));
    if (self == nullptr) return 0;
    switch (message) {
      case ui::kWmSize: {
        // Both widgets may still be null when a size message arrives during Build. The status bar
        // receives the message itself, while the tab control is given bounds computed from the new
        // client width (low word) and height (high word).
        if (self->status_ != nullptr) self->status_->Send(ui::kWmSize, wparam, lparam);
        if (self->tabs_ != nullptr) {
          self->tabs_->SetBounds(TabBounds(ui::LowWord(lparam), ui::HighWord(lparam)));
        }
        return 1;
      }
      case ui::kWmNotify: {
        const auto* n = reinterpret_cast<const ui::Notification*>(lparam);
        // The click goes to the owner and not straight to the pages: the model records the new
        // index, then PageShown comes back here and swaps the pages.
        if (n != nullptr && n->code == ui::kTabChanged) self->owner_->ShowPage(n->index);
        return 1;
      }
      case ui::kWmCommand:
        // The close box (and Escape) only hide the window: it lives as long as the play.
        if (ui::LowWord(static_cast<intptr_t>(wparam)) == ui::kIdCancel) {
          // Goes through the model as well, so Visible() turns false and a later Show presents the
          // same window again.
          self->owner_->Hide();
          return 1;
        }
        return 0;
      default:
        return 0;
    }
  }

  // A page's one control fills it.
  static intptr_t PageProcedure(ui::Widget* widget, unsigned message, uintptr_t wparam,
                                intptr_t lparam) {
    if (message == ui::kWmSize) {
      auto* page = static_cast<ui::Page*>(widget);
      // The page does not say which of the five it is, so every id is tried; FindChild gives null
      // for controls belonging to other pages.
      for (int id : kPageControlIds) {
        if (ui::Widget* control = page->FindChild(id)) {
          control->SetBounds({0, 0, ui::LowWord(lparam), ui::HighWord(lparam)});
        }
      }
    }
    // Size messages are passed on too, so the page class still does its own handling after the
    // control has been resized.
    return widget->ClassProcedure()(widget, message, wparam, lparam);
  }

  // A plain back pointer: the owner holds this view in a unique_ptr and therefore outlives it.
  CSTGDebugWindow* owner_;
  std::unique_ptr<ui::Window> window_;
  // These widget pointers are set once in Build and are not deleted by the view.
  ui::StatusBar* status_ = nullptr;
  ui::TabControl* tabs_ = nullptr;
  ui::TextLog* log_ = nullptr;
  std::array<ui::ListView*, DebugWindowModel::kPageCount> lists_{};
};

// The listener is attached before the first resource is added because the model does not replay
// earlier contents to a new listener; rows added sooner would be missing from the lists.
CSTGDebugWindow::CSTGDebugWindow(const std::vector<STGResource>& resources)
    : m_model(plat::AppDirectory()), m_view(std::make_unique<View>(this)) {
  m_model.SetListener(m_view.get());
  for (const STGResource& r : resources) {
    if (r.kind == STGResource::kTexture || r.kind == STGResource::kSound) AddResource(r.kind, r.path);
  }
  // The model already starts with the Log page and visible, but nothing has reached the widgets
  // yet; these two calls are what put that state on the window.
  ShowPage(DebugWindowModel::kLog);
  Show();
}

// m_view is declared after m_model and so is destroyed first; detaching it here keeps the model
// from holding a pointer to a destroyed view.
CSTGDebugWindow::~CSTGDebugWindow() { m_model.SetListener(nullptr); }

int CSTGDebugWindow::WriteLog(const std::string& text) { return m_model.WriteLog(text); }

int CSTGDebugWindow::SetInfoText(int32_t row, const std::string& label, const std::string& text) {
  return m_model.SetInfoText(row, label, text);
}

int CSTGDebugWindow::SetInfoValue(int32_t row, const std::string& label, double value) {
  return m_model.SetInfoValue(row, label, value);
}

// A texture's size is read once, at this call. The model ignores a path it already lists, so a row
// added while the texture was not loaded keeps its blank size cells until it is removed and added
// again.
void CSTGDebugWindow::AddResource(int32_t kind, const std::string& path) {
  if (kind == STGResource::kTexture) {
    // A texture deleted before the window was made is listed by its path alone.
    const CTextureData* texture =
        g_pTextureList != nullptr ? g_pTextureList->LookupTexture(path) : nullptr;
    m_model.AddTexture(path, texture != nullptr, texture != nullptr ? texture->GetWidth() : 0,
                       texture != nullptr ? texture->GetHeight() : 0);
  } else {
    m_model.AddPath(kind, path);
  }
}

int CSTGDebugWindow::RemoveResource(int32_t kind, const std::string& path) {
  return m_model.RemovePath(kind, path);
}

void CSTGDebugWindow::ClearResources() { m_model.ClearResources(); }

void CSTGDebugWindow::ShowPage(int32_t index) { m_model.ShowPage(index); }

void CSTGDebugWindow::Show() { m_model.SetVisible(true); }

void CSTGDebugWindow::Hide() { m_model.SetVisible(false); }

ui::Window* CSTGDebugWindow::GetWindow() const { return m_view->GetWindow(); }
ui::TabControl* CSTGDebugWindow::GetTabs() const { return m_view->Tabs(); }
ui::ListView* CSTGDebugWindow::GetList(DebugWindowModel::Page page) const { return m_view->List(page); }
ui::TextLog* CSTGDebugWindow::GetLog() const { return m_view->Log(); }
