// The effect manager: task 1011, the one owner of every effect of a play. The game task manager
// works and draws its effects layer by layer between the task priorities (WorkLayer after the
// tasks of work priority n, RenderLayer after those of draw priority n); its own Work and Render
// do nothing. It hands out the effect ids scripts see as object ids and finds the built-in
// effects under their reserved ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/owning_walk_list.h"
#include "base/task.h"
#include "platform/page_memory.h"
#include "stg/world/effect_batch.h"

class CSTGEffectBase;

// Reserved effect ids: never handed out, never in the id table, found only by FindEffect.
// 0x10001 is no effect id.
enum STGEffectId : int32_t {
  EFFECT_ID_PLAYER_CUTIN = 0x10000,
  EFFECT_ID_PLAYER_BOMB = 0x10002,
  EFFECT_ID_BORDER = 0x10003,
  EFFECT_ID_ENEMY_CUTIN = 0x10004,
  EFFECT_ID_ENEMY_CAPTION = 0x10005,
  EFFECT_ID_TIME_STOP = 0x10006,
};

class CSTGTaskEffect : public CTaskWorkSpace {
 public:
  // The id table covers 0 .. 0x13FFFF; fresh ids run from 0xA0001 to 0x13FFFF and wrap.
  static constexpr int32_t kIdTableSize = 0x140000;
  static constexpr int32_t kFirstId = 0xA0001;
  static constexpr int32_t kLastId = 0x13FFFF;
  static constexpr int kWorkLayers = 8;
  static constexpr int kDrawLayers = 9;
  // Frames the backgrounds redraw the frame around the play field while an effect of draw layer
  // 8 lives (it draws over that frame).
  static constexpr int32_t kLayer8FrameRedraw = 60;
  static constexpr const char* kEffectTexture = "img\\Effect.png";

  // Loads "img\Effect.png" for the built-in effects.
  CSTGTaskEffect();
  ~CSTGTaskEffect() override;
  CSTGTaskEffect(const CSTGTaskEffect&) = delete;
  CSTGTaskEffect& operator=(const CSTGTaskEffect&) = delete;

  // The manager owns the effect from here on and appends it to the live list. Id 0 asks for a
  // fresh id; any other id (a reserved one) is written into the effect as it is, and another
  // live effect may carry it too. Returns the id; -1 (the effect deleted) when every fresh id is
  // held by a live effect, while the manager itself goes, or when a leaving step of an effect
  // made during DeleteAllEffects makes it.
  int AddEffect(CSTGEffectBase* effect, int32_t id);
  // Deleting an effect takes it out of the list and runs its leaving step at once; it is freed
  // at once outside walks of the list, else when the outermost walk has ended.
  // The first live effect with the id is deleted: 1, or 0 when none has it.
  int DeleteEffect(int32_t id);
  // Every live effect deleted, those their leaving steps make included; 1.
  virtual int DeleteAllEffects();
  // Every live effect with the delete-with-boss flag deleted; 1.
  int DeleteFlaggedEffects();
  // The first live effect with the id, in list order (the lookup for reserved ids), or null.
  CSTGEffectBase* FindEffect(int32_t id) const;
  // The id table's entry for a fresh id; null for -1 and every id outside the table.
  CSTGEffectBase* GetEffect(int32_t id) const;

  // Works the effects of work layer n (0 to 7); the layer-7 walk also drops the list entries of
  // deleted effects. Draws those of draw layer n (0 to 8) in list order, the batched ones
  // through the layer batch.
  virtual void WorkLayer(int layer);
  virtual void RenderLayer(int layer);
  // The layer batch: open only while a layer is drawn.
  CSTGEffectBatch& Batch() { return m_batch; }

  // Called when an effect leaves and by its destructor: its id table entry goes.
  void ForgetId(const CSTGEffectBase* effect);

  // Live effects (tests, the debug window).
  size_t EffectCount() const;

  // The draw layer the enemies' charge effects take (SetEffectLayer; no range check).
  int32_t m_chargeEffectLayer = 3;

 protected:
  // Deletes every effect and the texture.
  void LeavePlay() override;

 private:
  // The next id after `id` in the order fresh ids come: after 0x13FFFF it is 0xA0002. Kept:
  // 0xA0001 comes only once.
  static int32_t Following(int32_t id) { return (id >= kLastId ? kFirstId : id) + 1; }
  // Empties the entry, runs the effect's leaving step, frees it when no walk runs.
  void Retire(size_t slot);

  // On pages of its own (see platform/page_memory.h): zero, and untouched where no id was given.
  plat::PageArray<CSTGEffectBase*> m_idTable;
  CSTGEffectBatch m_batch;
  // Insertion order. A deleted effect empties its entry (a walk in progress never meets it) and
  // stays allocated until the walks end (its own Work may be what deleted it); the entry stays
  // until the layer-7 walk.
  OwningWalkList<CSTGEffectBase> m_live;
  int32_t m_nextId = kFirstId;
  // Leaving steps under way.
  int m_leaving = 0;
  // Set by the leaving step: no effect is added any more.
  bool m_closing = false;
  // Set while an effect made during DeleteAllEffects leaves: what it makes is refused.
  bool m_refusing = false;
  // Set while a refused effect is deleted.
  bool m_discarding = false;
};

// The effect manager while it exists (set by its constructor), else null.
extern CSTGTaskEffect* g_pSTGTaskEffect;

// Hands the effect to the effect manager under the id (AddEffect's result), or deletes it and
// gives -1 when there is no effect manager.
int32_t AddEffectToPlay(CSTGEffectBase* effect, int32_t id = 0);
