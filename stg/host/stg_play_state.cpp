#include "stg/host/stg_play_state.h"

#include "base/record_file.h"
#include "stg/host/common_data.h"

CSTGPlayState* g_pSTGSystem = nullptr;

void CSTGPlayState::KeepCommonDataForReplay(const std::string& area_name) {
  if (m_replaying != 0) return;
  if (CommonDataArea* area = m_commonData.FindArea(area_name)) area->KeepReplayCopy();
}

bool CSTGPlayState::LoadCommonDataFromReplay(const std::string& area_name) {
  if (m_replaying == 0) return false;
  RecordFile file;
  if (!file.Load(m_replayFilePath) || !file.HasRecord("CommonData")) return false;
  CommonDataArea* area = m_commonData.FindArea(area_name);
  if (area == nullptr) return false;
  std::vector<uint8_t> bytes =
      file.GetRecord(area_name.empty() ? "CommonData" : "CommonData_" + area_name);
  // A record of another kind is refused (the area is then empty), not taken for a success.
  return area->LoadFromBytes(bytes.data(), bytes.size(), &m_scriptTypeManager, false);
}
