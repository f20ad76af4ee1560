#include "stg/world/stg_task_effect.h"

#include "directx/direct_graphics.h"
#include "directx/texture_list.h"
#include "stg/world/stg_effect_base.h"

CSTGTaskEffect* g_pSTGTaskEffect = nullptr;

namespace {
constexpr uint32_t kColorKey = 0xFF000000;
}

CSTGTaskEffect::CSTGTaskEffect() : m_idTable(kIdTableSize, nullptr) {
  g_pSTGTaskEffect = this;
  if (g_pTextureList != nullptr) g_pTextureList->LoadTexture(kEffectTexture, kColorKey, gfx::kFmtA8R8G8B8);
}

CSTGTaskEffect::~CSTGTaskEffect() {
  if (g_pTextureList != nullptr) g_pTextureList->DeleteTexture(kEffectTexture);
  DeleteAllEffects();
  if (g_pSTGTaskEffect == this) g_pSTGTaskEffect = nullptr;
}

int CSTGTaskEffect::AddEffect(CSTGEffectBase* effect, int32_t id) {
  if (id == 0) {
    // An id still held by a live effect is skipped: two live effects never share a fresh id.
    int32_t candidate = m_nextId;
    int32_t tried = 0;
    while (m_idTable[candidate] != nullptr) {
      if (++tried > kLastId - kFirstId + 1) {
        delete effect;
        return -1;
      }
      candidate = Following(candidate);
    }
    id = candidate;
    m_idTable[id] = effect;
    m_nextId = Following(id);
  }
  effect->m_taskId = id;
  m_live.push_back(effect);
  return id;
}

void CSTGTaskEffect::Destroy(std::list<CSTGEffectBase*>::iterator it) {
  CSTGEffectBase* effect = *it;
  *it = nullptr;
  delete effect;
}

int CSTGTaskEffect::DeleteEffect(int32_t id) {
  for (auto it = m_live.begin(); it != m_live.end(); ++it) {
    if (*it != nullptr && (*it)->m_taskId == id) {
      Destroy(it);
      return 1;
    }
  }
  return 0;
}

int CSTGTaskEffect::DeleteAllEffects() {
  for (auto it = m_live.begin(); it != m_live.end(); ++it) {
    if (*it != nullptr) Destroy(it);
  }
  return 1;
}

int CSTGTaskEffect::DeleteFlaggedEffects() {
  for (auto it = m_live.begin(); it != m_live.end(); ++it) {
    if (*it != nullptr && (*it)->m_deleteWithBoss == 1) Destroy(it);
  }
  return 1;
}

CSTGEffectBase* CSTGTaskEffect::FindEffect(int32_t id) const {
  for (CSTGEffectBase* e : m_live) {
    if (e != nullptr && e->m_taskId == id) return e;
  }
  return nullptr;
}

CSTGEffectBase* CSTGTaskEffect::GetEffect(int32_t id) const {
  if (id < 0 || id >= kIdTableSize) return nullptr;
  return m_idTable[id];
}

void CSTGTaskEffect::WorkLayer(int layer) {
  bool over_frame = false;
  // The end is read on every step: effects appended meanwhile are reached in the same walk.
  for (auto it = m_live.begin(); it != m_live.end(); ++it) {
    CSTGEffectBase* e = *it;
    if (e == nullptr) continue;
    if (e->m_drawLayer == kDrawLayers - 1) over_frame = true;
    if (e->m_workLayer == layer) e->Work();
  }
  if (layer == kWorkLayers - 1) m_live.remove(nullptr);
  if (over_frame && g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetFrameRedrawCount(kLayer8FrameRedraw);
  }
}

void CSTGTaskEffect::RenderLayer(int layer) {
  m_batch.Open();
  for (CSTGEffectBase* e : m_live) {
    if (e == nullptr || e->m_drawLayer != layer) continue;
    if (e->DrawsInBatch()) {
      e->Render();
      continue;
    }
    // What waits is drawn first, so an effect drawing by itself stays over the quads before
    // it; and while it draws the batch is closed, so whatever it sends through the batch keeps
    // its place among its own draws.
    m_batch.Close();
    e->Render();
    m_batch.Open();
  }
  m_batch.Close();
}

void CSTGTaskEffect::ForgetId(const CSTGEffectBase* effect) {
  int32_t id = effect->m_taskId;
  if (id >= 0 && id < kIdTableSize && m_idTable[id] == effect) m_idTable[id] = nullptr;
}

size_t CSTGTaskEffect::EffectCount() const {
  size_t n = 0;
  for (const CSTGEffectBase* e : m_live) n += e != nullptr ? 1 : 0;
  return n;
}
