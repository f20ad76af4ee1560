#include "stg/world/stg_task_effect.h"

#include "directx/direct_graphics.h"
#include "directx/texture_list.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/stg_effect_base.h"

CSTGTaskEffect* g_pSTGTaskEffect = nullptr;

namespace {
constexpr uint32_t kColorKey = 0xFF000000;
}

CSTGTaskEffect::CSTGTaskEffect() : m_idTable(kIdTableSize) {
  g_pSTGTaskEffect = this;
  if (g_pTextureList != nullptr) g_pTextureList->LoadTexture(kEffectTexture, kColorKey, gfx::kFmtA8R8G8B8);
}

CSTGTaskEffect::~CSTGTaskEffect() { Leave(); }

void CSTGTaskEffect::LeavePlay() {
  if (g_pTextureList != nullptr) g_pTextureList->DeleteTexture(kEffectTexture);
  m_closing = true;
  DeleteAllEffects();
  if (g_pSTGTaskEffect == this) g_pSTGTaskEffect = nullptr;
}

int CSTGTaskEffect::AddEffect(CSTGEffectBase* effect, int32_t id) {
  // What the last effects make while the manager goes, or what the effects made during a clear
  // make as they leave, is never started.
  if (m_closing || m_refusing) {
    // A refused effect still undoes what its making did (its leaving step runs); what that step
    // makes is freed without a leaving step of its own, so a chain of them ends here.
    if (m_discarding) effect->MarkLeft();
    const bool discarding = m_discarding;
    m_discarding = true;
    delete effect;
    m_discarding = discarding;
    return -1;
  }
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
  m_live.Add(std::unique_ptr<CSTGEffectBase>(effect));
  return id;
}

void CSTGTaskEffect::Retire(size_t slot) {
  CSTGEffectBase* effect = m_live[slot];
  // The entry empties first, so what the leaving step does never finds the leaving effect; the
  // effect itself stays until no walk of the list runs (it may be the one working now). A
  // leaving step may make others leave (a spell card its cut-in): the effects are freed once
  // the first of them has finished.
  m_live.Remove(slot);
  ++m_leaving;
  effect->Leave();
  ForgetId(effect);
  if (--m_leaving == 0) m_live.FreeRemoved();
}

int CSTGTaskEffect::DeleteEffect(int32_t id) {
  for (size_t i = 0; i < m_live.size(); ++i) {
    if (m_live[i] != nullptr && m_live[i]->m_taskId == id) {
      Retire(i);
      return 1;
    }
  }
  return 0;
}

int CSTGTaskEffect::DeleteAllEffects() {
  // Effects the leaving ones make meanwhile are reached too, but what those make as they leave
  // is never started: a "Finalize" that makes the next effect cannot keep the clear going.
  const size_t made_before = m_live.size();
  for (size_t i = 0; i < m_live.size(); ++i) {
    if (m_live[i] == nullptr) continue;
    const bool refusing = m_refusing;
    if (i >= made_before) m_refusing = true;
    Retire(i);
    m_refusing = refusing;
  }
  return 1;
}

int CSTGTaskEffect::DeleteFlaggedEffects() {
  for (size_t i = 0; i < m_live.size(); ++i) {
    if (m_live[i] != nullptr && m_live[i]->m_deleteWithBoss == 1) Retire(i);
  }
  return 1;
}

CSTGEffectBase* CSTGTaskEffect::FindEffect(int32_t id) const {
  for (size_t i = 0; i < m_live.size(); ++i) {
    if (CSTGEffectBase* e = m_live[i]; e != nullptr && e->m_taskId == id) return e;
  }
  return nullptr;
}

CSTGEffectBase* CSTGTaskEffect::GetEffect(int32_t id) const {
  if (id < 0 || id >= kIdTableSize) return nullptr;
  return m_idTable[id];
}

void CSTGTaskEffect::WorkLayer(int layer) {
  bool over_frame = false;
  // Effects appended meanwhile are reached in the same walk. An effect's Work may delete the
  // manager (a script ending the play): then nothing of it is left to touch.
  const bool whole = WalkPlayObjects(m_live, [&](CSTGEffectBase* e) {
    if (e->m_drawLayer == kDrawLayers - 1) over_frame = true;
    if (e->m_workLayer == layer) e->Work();
  });
  if (!whole) return;
  if (layer == kWorkLayers - 1) m_live.Compact();
  if (over_frame && g_pDirectGraphics != nullptr) {
    g_pDirectGraphics->SetFrameRedrawCount(kLayer8FrameRedraw);
  }
}

void CSTGTaskEffect::RenderLayer(int layer) {
  m_batch.Open();
  const bool whole = WalkPlayObjects(m_live, [this, layer](CSTGEffectBase* e) {
    if (e->m_drawLayer != layer) return;
    if (e->DrawsInBatch()) {
      e->Render();
      return;
    }
    // What waits is drawn first, so an effect drawing by itself stays over the quads before
    // it; and while it draws the batch is closed, so whatever it sends through the batch keeps
    // its place among its own draws.
    m_batch.Close();
    e->Render();
    // A script drawing the effect may have ended the play and this manager with it.
    if (g_pSTGTaskEffect == this) m_batch.Open();
  });
  if (!whole) return;
  m_batch.Close();
}

void CSTGTaskEffect::ForgetId(const CSTGEffectBase* effect) {
  int32_t id = effect->m_taskId;
  if (id >= 0 && id < kIdTableSize && m_idTable[id] == effect) m_idTable[id] = nullptr;
}

size_t CSTGTaskEffect::EffectCount() const { return m_live.Count(); }

int32_t AddEffectToPlay(CSTGEffectBase* effect, int32_t id) {
  if (g_pSTGTaskEffect != nullptr) return g_pSTGTaskEffect->AddEffect(effect, id);
  delete effect;
  return -1;
}
