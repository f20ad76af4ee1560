#include "stg/player/stg_task_shot.h"

#include <cmath>

#include "base/error_log.h"
#include "base/file_loader.h"
#include "base/file_name.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/text_texture.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_base.h"
#include "stg/host/script_path.h"

CSTGTaskShot* g_pSTGTaskShot = nullptr;

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kErrorCaption = "error";
constexpr const char* kShotDataError = "弾定義ファイルにエラーがあります。\n";
constexpr const char* kImageMissing = "弾定義ファイルの画像を読み込めません[%s](%s)";
}  // namespace texts

constexpr uint32_t kColorKey = 0xFF000000;
// Blend modes and texture filters of the graphics object.
constexpr int kBlendAlpha = 1;
constexpr int kBlendAdd = 2;
constexpr int kFilterLinear = 6;
// Room made at the start of a stage, so that a busy stage's first frames need not grow the
// lists (they grow beyond it when a stage needs more).
constexpr size_t kInitialShots = 4096;

struct PlayArea {
  float left, top, width, height;
};
PlayArea CurrentPlayArea() {
  return {static_cast<float>(kPlayField.left), static_cast<float>(kPlayField.top),
          static_cast<float>(kPlayField.width), static_cast<float>(kPlayField.height)};
}

// The walks of every shot manager on this thread, counted for CurrentWalkSerial.
thread_local uint64_t t_shotWalks = 0;

int32_t NextIdAfter(int32_t id) {
  return id + 1 >= CSTGTaskShot::kIdTableSize ? CSTGTaskShot::kFirstId : id + 1;
}

double SquaredDistance(const CSTGShotBase* s, double x, double y) {
  double dx = static_cast<double>(s->m_x) - x;
  double dy = static_cast<double>(s->m_y) - y;
  return dx * dx + dy * dy;
}

}  // namespace

CSTGTaskShot::CSTGTaskShot()
    : m_idTable(kIdTableSize),
      m_userShotData(kShotDataEntries),
      m_playerShotData(kShotDataEntries) {
  g_pSTGTaskShot = this;
  for (auto& batch : m_batches) batch = std::make_unique<CSpriteList>(g_pDirectGraphics);
  m_batches[kBatchBuiltInAdd]->SetTextureName(kShotTexture);
  m_batches[kBatchBuiltInAlpha]->SetTextureName(kShotTexture);
  m_shots.Reserve(kInitialShots);
  SetAutoDeleteClip(kDefaultClipMargin, kDefaultClipMargin, kDefaultClipMargin,
                    kDefaultClipMargin);
  if (g_pTextureList != nullptr) {
    g_pTextureList->LoadTexture(kShotTexture, kColorKey, gfx::kFmtA8R8G8B8);
  }
}

CSTGTaskShot::~CSTGTaskShot() { Leave(); }

void CSTGTaskShot::LeavePlay() {
  DeleteAllShots();
  // From here on a shot's Finalize registers nothing.
  m_deletingAll = true;
  if (g_pTextureList != nullptr) g_pTextureList->DeleteTexture(kShotTexture);
  // Deleted from inside its own walk (a script ended the play from a shot's Work), the shot
  // that did it is still running: the list then leaves the shots to the walk, which frees them
  // once it has returned.
  m_shots.FreeRemoved();
  if (g_pSTGTaskShot == this) g_pSTGTaskShot = nullptr;
}

void CSTGTaskShot::Work() {
  m_lastWorkWalk = m_lastWorkWalk == UINT32_MAX ? 1 : m_lastWorkWalk + 1;
  m_workWalk = m_lastWorkWalk;
  m_walkSerial = ++t_shotWalks;
  // Shots registered during the walk (a released child, a script's new bullet) get their Work
  // in this same walk.
  if (!WalkPlayObjects(m_shots, [](CSTGShotBase* s) { s->Work(); })) return;
  m_workWalk = 0;
  Sweep();
}

void CSTGTaskShot::Render() {
  if (!WalkPlayObjects(m_shots, [](CSTGShotBase* s) { s->Render(); })) return;
  CDirectGraphics* graphics = g_pDirectGraphics;
  // Every additive sprite goes under every alpha-blended one, whatever the order of the shots.
  if (graphics != nullptr) {
    graphics->SetBlendMode(kBlendAdd);
    graphics->SetTextureFilter(kFilterLinear);
  }
  m_batches[kBatchPlayerAdd]->Draw(0, 0, 1);
  m_batches[kBatchBuiltInAdd]->Draw(0, 0, 1);
  m_batches[kBatchUserAdd]->Draw(0, 0, 1);
  if (graphics != nullptr) {
    graphics->SetBlendMode(kBlendAlpha);
    graphics->SetTextureFilter(kFilterLinear);
  }
  m_batches[kBatchPlayerAlpha]->Draw(0, 0, 1);
  m_batches[kBatchBuiltInAlpha]->Draw(0, 0, 1);
  m_batches[kBatchUserAlpha]->Draw(0, 0, 1);
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, 64, 64, 255, 255, 255, 255);
}

void CSTGTaskShot::Sweep() {
  m_shots.Compact([](CSTGShotBase* s, size_t slot) { s->m_listIndex = slot; });
  // Shots that left outside a walk. A shot's destructor may delete further shots (its
  // children), never registered ones.
  m_shots.FreeRemoved();
}

int32_t CSTGTaskShot::RegisterShot(CSTGShotBase* shot, int32_t owner_kind, int32_t owner_id) {
  if (shot == nullptr) return kShotNoId;
  if (m_deletingAll) {
    delete shot;
    return kShotNoId;
  }
  if (m_idsInUse >= kLastId - kFirstId + 1) {
    delete shot;
    return kShotNoId;
  }
  // A live shot keeps its id: the counter passes over it, so two live shots never share one.
  int32_t id = m_nextId;
  while (m_idTable[static_cast<size_t>(id)] != nullptr) id = NextIdAfter(id);
  m_nextId = NextIdAfter(id);
  ++m_idsInUse;
  shot->m_taskId = id;
  shot->m_ownerKind = owner_kind;
  shot->m_ownerId = owner_id;
  m_idTable[static_cast<size_t>(id)] = shot;
  shot->m_listIndex = m_shots.Add(std::unique_ptr<CSTGShotBase>(shot));
  return id;
}

CSTGShotBase* CSTGTaskShot::GetShot(int32_t id) const {
  if (id < kFirstId || id > kLastId) return nullptr;
  return m_idTable[static_cast<size_t>(id)];
}

void CSTGTaskShot::ForgetId(const CSTGShotBase* shot) {
  int32_t id = shot->m_taskId;
  if (id < kFirstId || id > kLastId) return;
  if (m_idTable[static_cast<size_t>(id)] == shot) {
    m_idTable[static_cast<size_t>(id)] = nullptr;
    --m_idsInUse;
  }
}

void CSTGTaskShot::DeleteShot(CSTGShotBase* shot) {
  if (shot == nullptr || shot->m_retired) return;
  size_t index = shot->m_listIndex;
  if (index >= m_shots.size() || m_shots[index] != shot) {
    // Not in the list: its holder (a parent, a script) owns it and deletes it.
    shot->Retire();
    return;
  }
  m_shots.Remove(index);
  shot->Retire();
}

bool CSTGTaskShot::DeleteShotById(int32_t id) {
  CSTGShotBase* shot = GetShot(id);
  if (shot == nullptr) return false;
  DeleteShot(shot);
  return true;
}

int CSTGTaskShot::DeleteAllShots() {
  bool was = m_deletingAll;
  // A shot's Finalize may try to fire more; those would be deleted with the rest anyway.
  m_deletingAll = true;
  for (size_t i = 0; i < m_shots.size(); ++i) {
    if (m_shots[i] != nullptr) DeleteShot(m_shots[i]);
  }
  m_deletingAll = was;
  return 1;
}

size_t CSTGTaskShot::CountShots() const { return m_shots.Count(); }

template <typename Fn>
void CSTGTaskShot::ForEachEnemyShot(Fn fn) {
  for (size_t i = 0; i < m_shots.size(); ++i) {
    CSTGShotBase* s = m_shots[i];
    if (s != nullptr && s->m_ownerKind == kOwnerEnemy) fn(s);
  }
}

namespace {

void StartFade(CSTGShotBase* s) {
  s->m_fading = 1;
  s->m_fadeCounter = 0;
  s->m_drawAlpha = 255;
}

}  // namespace

int CSTGTaskShot::FadeAllEnemyShots() {
  ForEachEnemyShot([](CSTGShotBase* s) { StartFade(s); });
  return 1;
}

int CSTGTaskShot::FadeEnemyShotsOfOwner(int32_t owner_id) {
  ForEachEnemyShot([owner_id](CSTGShotBase* s) {
    if (s->m_ownerId == owner_id) StartFade(s);
  });
  return 1;
}

int CSTGTaskShot::TurnAllEnemyShotsToItems() {
  ForEachEnemyShot([](CSTGShotBase* s) { s->ToItem(); });
  return 1;
}

int CSTGTaskShot::TurnEnemyShotsOfOwnerToItems(int32_t owner_id) {
  ForEachEnemyShot([owner_id](CSTGShotBase* s) {
    if (s->m_ownerId == owner_id) s->ToItem();
  });
  return 1;
}

// Kept: each operation has its own circle test. The squared forms compare with r x r (a
// negative radius acts as its size), the others compare the distance itself with r (a
// negative radius finds nothing); a shot on the circle is inside in all of them.
int CSTGTaskShot::DeleteEnemyShotsInCircle(double x, double y, double r, bool immediate,
                                           bool all) {
  ForEachEnemyShot([&](CSTGShotBase* s) {
    if (s->m_fading != 0 || SquaredDistance(s, x, y) > r * r) return;
    s->m_life = ShotWrapAdd(s->m_life, all ? -kShotLifeResistant : -256);
    if (s->m_life <= 0) {
      s->m_fading = 1;
      // 59: the next check counts 60 and the shot is gone.
      s->m_fadeCounter = immediate ? kShotFadeFrames - 1 : 0;
      s->m_drawAlpha = 255;
    }
  });
  return 1;
}

int CSTGTaskShot::TurnEnemyShotsInCircleToItems(double x, double y, double r) {
  ForEachEnemyShot([&](CSTGShotBase* s) {
    if (SquaredDistance(s, x, y) <= r * r) s->ToItem();
  });
  return 1;
}

int CSTGTaskShot::TurnEnemyShotsOfOwnerInCircleToItems(double x, double y, double r,
                                                       int32_t owner_id) {
  ForEachEnemyShot([&](CSTGShotBase* s) {
    if (s->m_ownerId == owner_id && std::sqrt(SquaredDistance(s, x, y)) <= r) s->ToItem();
  });
  return 1;
}

void CSTGTaskShot::WeakenAllEnemyShots(int32_t n) {
  ForEachEnemyShot([n](CSTGShotBase* s) { s->TakeHit(n); });
}

void CSTGTaskShot::WeakenEnemyShotsInCircle(double x, double y, double r, int32_t n) {
  ForEachEnemyShot([&](CSTGShotBase* s) {
    if (std::sqrt(SquaredDistance(s, x, y)) <= r) s->TakeHit(n);
  });
}

void CSTGTaskShot::DamageAllEnemyShots(int32_t n) {
  ForEachEnemyShot([n](CSTGShotBase* s) { s->Damage(n, false); });
}

void CSTGTaskShot::DamageEnemyShotsInCircle(double x, double y, double r, int32_t n) {
  ForEachEnemyShot([&](CSTGShotBase* s) {
    if (std::sqrt(SquaredDistance(s, x, y)) <= r) s->Damage(n, false);
  });
}

int32_t CSTGTaskShot::CountEnemyShots() const {
  int32_t n = 0;
  for (size_t i = 0; i < m_shots.size(); ++i) {
    const CSTGShotBase* s = m_shots[i];
    if (s != nullptr && s->m_ownerKind == kOwnerEnemy) ++n;
  }
  return n;
}

int32_t CSTGTaskShot::CountEnemyShotsInCircle(int32_t x, int32_t y, int32_t r,
                                              int32_t graphic_id) const {
  // The square of the radius in 64 bits: a radius beyond 46340 would overflow 32.
  double rr = static_cast<double>(static_cast<int64_t>(r) * r);
  int32_t n = 0;
  for (size_t i = 0; i < m_shots.size(); ++i) {
    const CSTGShotBase* s = m_shots[i];
    if (s == nullptr || s->m_ownerKind != kOwnerEnemy) continue;
    if (graphic_id != kShotNoGraphic && s->m_graphicId != graphic_id) continue;
    if (SquaredDistance(s, x, y) <= rr) ++n;
  }
  return n;
}

void CSTGTaskShot::ClearTouchedFlags() {
  for (size_t i = 0; i < m_shots.size(); ++i) {
    if (CSTGShotBase* s = m_shots[i]) s->m_hitFlag = 0;
  }
}

void CSTGTaskShot::SetAutoDeleteClip(float left, float top, float right, float bottom) {
  PlayArea a = CurrentPlayArea();
  m_clip.left = a.left - left;
  m_clip.right = a.left + a.width + right;
  m_clip.top = a.top - top;
  m_clip.bottom = a.top + a.height + bottom;
}

bool CSTGTaskShot::IsOutsidePlayArea(float x, float y) const {
  PlayArea a = CurrentPlayArea();
  return !(x >= a.left && x <= a.left + a.width && y >= a.top && y <= a.top + a.height);
}

bool CSTGTaskShot::LoadUserShotData(const std::string& path) {
  return LoadShotData(path, &m_userShotData);
}

bool CSTGTaskShot::LoadPlayerShotData(const std::string& path) {
  return LoadShotData(path, &m_playerShotData);
}

bool CSTGTaskShot::LoadShotData(const std::string& path, ShotDataTable* table) {
  FileLoader loader;
  if (!IsScriptReadAllowed(path) || loader.Load(plat::AppDirectory() + path) == 0) return false;
  const char* text = reinterpret_cast<const char*>(loader.GetReadPointer());
  size_t size = loader.GetSize();
  if (text == nullptr || !HasShotDataHeader(text, size)) return false;
  std::string image;
  std::string error;
  if (!ReadShotData(text, size, table, &image, &error)) {
    plat::ShowMessageBox(plat::GameWindowOwner(), cp932::Lit(texts::kShotDataError) + path + "\n" + error,
                         cp932::Lit(texts::kErrorCaption));
    return false;
  }
  if (image.size() >= 2 && image[0] == '.' && image[1] == '\\') {
    image = GetFileDirectory(path) + image.substr(2);
  }
  if (g_pTextureList != nullptr) {
    if (IsScriptReadAllowed(image)) g_pTextureList->LoadTexture(image, kColorKey, gfx::kFmtA8R8G8B8);
    // The entries stand and the load counts as done; the bullets drawn from this image show
    // nothing, which the log says once here rather than at every sprite.
    if (g_pTextureList->HasTexture(image) == 0) {
      LogLine(FormatString(cp932::Lit(texts::kImageMissing).c_str(), image.c_str(), path.c_str()));
    }
  }
  if (g_pSTGSystem != nullptr) g_pSTGSystem->RegisterResource(CSTGPlayState::kResourceTexture, image);
  bool user = table == &m_userShotData;
  m_batches[user ? kBatchUserAdd : kBatchPlayerAdd]->SetTextureName(image);
  m_batches[user ? kBatchUserAlpha : kBatchPlayerAlpha]->SetTextureName(image);
  return true;
}
