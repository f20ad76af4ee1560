#include "stg/play/debug_window.h"

#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "stg/play/stg_system.h"

// The window on the display; none is made yet.
class CSTGDebugWindow::View {};

CSTGDebugWindow::CSTGDebugWindow(const std::vector<STGResource>& resources)
    : m_model(plat::AppDirectory()) {
  for (const STGResource& r : resources) {
    if (r.kind == STGResource::kTexture || r.kind == STGResource::kSound) AddResource(r.kind, r.path);
  }
  ShowPage(DebugWindowModel::kLog);
  Show();
}

CSTGDebugWindow::~CSTGDebugWindow() = default;

int CSTGDebugWindow::WriteLog(const std::string& text) { return m_model.WriteLog(text); }

int CSTGDebugWindow::SetInfoText(int32_t row, const std::string& label, const std::string& text) {
  return m_model.SetInfoText(row, label, text);
}

int CSTGDebugWindow::SetInfoValue(int32_t row, const std::string& label, double value) {
  return m_model.SetInfoValue(row, label, value);
}

void CSTGDebugWindow::AddResource(int32_t kind, const std::string& path) {
  if (kind == STGResource::kTexture) {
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
