/*
 * Carries a scripted bullet from the lookup of its block to its "Finalize" event.
 * CreateShotScriptFromBlock finds the compiled block and fills a request, the constructor runs the
 * top level and "Initialize", and only then is the bullet registered with the shot manager. From
 * there Work runs "MainLoop", moves the bullet and extends the laser trail, while Render runs
 * "DrawLoop", whose built-ins call back into the drawing methods. Drawing and collision both read
 * the trail from the newest point backwards. The event flags hold back a delete that comes from
 * the bullet's own script until the event has returned.
 */
#include "stg/host/script_texts.h"
#include "stg/player/shot_script_kw.h"

#include <algorithm>

#include "base/system_task.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/texture_data.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_script_scope.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/stg_task_enemy.h"

namespace {

namespace texts {
using script_texts::kNotShotBlock;
using script_texts::kUnknownShotBlock;
using script_texts::kShotScriptTooDeep;
}  // namespace texts

// Same numbering as the modes a script passes to SetRenderState.
constexpr int kBlendAlpha = 1;
constexpr int kBlendAdd = 2;

using shot_scope::Depth;
using shot_scope::Flag;

}  // namespace

int CSTGShotScriptKW::s_constructing = 0;

// The walk is noted before any script code runs, because shots made by "Initialize" already ask
// MadeInThisWalk about this bullet.
CSTGShotScriptKW::CSTGShotScriptKW(const ShotScriptRequest& request)
    : m_madeInWalk(g_pSTGTaskShot != nullptr ? g_pSTGTaskShot->CurrentWorkWalk() : 0) {
  // Counts this constructor for as long as it runs, early return included, so that nested
  // constructions can be limited.
  Depth constructing(&s_constructing);
  m_scriptPath = request.scriptPath;
  m_sharedPath = request.cacheKey;
  m_text = request.hostText;
  m_source = request.source;
  m_engine = request.engine;
  m_lineOffset = request.lineOffset;
  m_x = request.x;
  m_y = request.y;
  m_speed = request.speed;
  m_angle = request.angle;
  m_delay = request.delay;
  m_argument = request.argument;
  m_size = 0.5f;
  m_life = kShotLifeBullet;
  m_graphicRect = {0, 0, 0, 0};
  // The top level and "Initialize" run before the creator registers the bullet.
  if (!StartOrEndScript()) return;
  // The handles are looked up once, so Work and Render need no search by name in each frame.
  m_mainLoop = FindEvent("MainLoop");
  m_drawLoop = FindEvent("DrawLoop");
  // Makes a Retire during "Initialize" set m_retirePending instead of starting "Finalize" inside
  // the running event.
  Flag in_event(&m_inEvent);
  if (!CallEvent("Initialize")) EndAfterError(ScriptPlace::kInitialize);
}

// Virtual calls in a destructor stop at this class, and the qualified name says so. For a bullet
// already retired the call returns at once.
CSTGShotScriptKW::~CSTGShotScriptKW() {
  // A bullet freed without being deleted (never registered, or by its holder) leaves now.
  CSTGShotScriptKW::Retire();
}

void CSTGShotScriptKW::Retire() {
  // "Finalize" may itself lead to a delete of the bullet; m_finalizing stops that from running it
  // a second time.
  if (m_finalizing || IsRetired()) return;
  if (m_inEvent) {
    // Deleted by its own script: "Finalize" cannot run inside the running event; the event's
    // caller retires the bullet as soon as the event returns.
    m_retirePending = true;
    return;
  }
  {
    Flag finalizing(&m_finalizing);
    // Emptied before the event, so "Finalize" cannot fire shots that were queued earlier.
    m_pendingShots = PendingShotList();
    if (g_pSTGTaskEnemy != nullptr && m_ended == 0) CallEvent("Finalize");
  }
  // Trail and base records go last, so "Finalize" can still use them.
  m_trail = ShotTrail();
  CSTGShotBase::Retire();
}

bool CSTGShotScriptKW::RunEvent(kw::event_handle event) {
  bool ok;
  {
    // The flag has to be down again before the Retire below, which would otherwise only note the
    // delete once more and never carry it out.
    Flag in_event(&m_inEvent);
    ok = CallEvent(event);
  }
  if (m_retirePending) {
    m_retirePending = false;
    Retire();
  }
  return ok;
}

int32_t CSTGShotScriptKW::CheckDelete() { return CheckScriptShotDelete(kEndWaitsForDelay); }

void CSTGShotScriptKW::Work() {
  // The skipped frame costs no delay either: a bullet waiting here with a delay of 3 still has 3
  // at its next Work.
  if (m_waitForNextFrame) {
    m_waitForNextFrame = false;
    return;
  }
  if (m_ended != 0) {
    if (EndInNextWork() == ErrorEnd::kObjectNextWork) DeleteSelf();
    return;
  }
  if (CheckDelete() == 1) return;
  // A fading bullet no longer runs its script or m_motion; it drifts straight on with its last
  // speed and angle.
  if (m_fading != 0) {
    const ShotDirection d = ShotDirectionOf(m_angle);
    m_x = ShotStep(m_x, d.c, m_speed);
    m_y = ShotStep(m_y, d.s, m_speed);
    return;
  }
  if (m_delay > 0) m_delay -= 1;
  if (!RunEvent(m_mainLoop)) {
    // The box was shown: the play ends.
    EndAfterError(ScriptPlace::kLoop);
    return;
  }
  // "MainLoop" may have deleted the bullet, and RunEvent has then retired it already. Going on
  // would move it and put points into the trail just cleared.
  if (IsRetired()) return;
  m_motion.Update(*this);
  if (m_laser == 1) {
    // One point goes in per Work and the oldest falls out past the limit: with a length of 8, the
    // ninth point pushes out the first.
    m_trail.PushBack({m_x, m_y, m_angle});
    if (m_trail.size() > static_cast<size_t>(m_laserLength)) m_trail.PopFront();
    if (m_frameCounter % 20 == 0) m_grazeFlag = 1;
  }
  StepAnimation();
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}

void CSTGShotScriptKW::Render() {
  if (m_ended != 0 || IsRetired()) return;
  if (m_fading == 0) {
    // An earlier "DrawLoop" may have left another blend mode on the device.
    if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(kBlendAlpha);
    if (!RunEvent(m_drawLoop)) EndAfterError(ScriptPlace::kDraw);
    return;
  }
  DrawFadingLook();
}

void CSTGShotScriptKW::DrawFadingLook() {
  if (g_pSTGTaskShot == nullptr) return;
  const int32_t f = m_drawAlpha;
  if (m_laser == 1) {
    DrawLaserStrip(true);
    return;
  }
  const SourceRect& r = m_graphicRect;
  // Fading is done by brightness, not alpha: in additive blending a grey of 0 adds nothing, so the
  // look vanishes as m_drawAlpha falls.
  const uint32_t grey = ShotArgb(0xFF, ShotByte(f), ShotByte(f), ShotByte(f));
  if (CTextureData* texture = GetTexture()) {
    if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(kBlendAdd);
    texture->DrawSprite(r.left, r.top, r.right, r.bottom, m_x, m_y, 0.5f, m_scaleX, m_scaleY,
                        m_angleX, m_angleY, m_angleZ, grey, 0xFFFFFF);
    return;
  }
  // The constructor's empty rectangle means that no graphic was chosen, so there is nothing to
  // fade.
  if (r.left == r.right && r.top == r.bottom) return;
  float rotation = m_angle + 90.0f;
  if (m_shotData != nullptr) {
    rotation = static_cast<float>(static_cast<double>(m_angle) + 90.0 + m_spinAngle);
  }
  g_pSTGTaskShot->Batch(m_shotData != nullptr ? kBatchUserAdd : kBatchBuiltInAdd)
      .AddSprite(r.left, r.top, r.right, r.bottom, m_x, m_y, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f,
                 rotation, grey, 0xFFFFFF);
}

void CSTGShotScriptKW::DrawGraphicDefault() {
  if (m_laser == 1 || GetTexture() != nullptr) return;
  DrawScriptBullet();
}

bool CSTGShotScriptKW::DrawLaser() {
  if (m_laser != 1) return false;
  if (g_pSTGTaskShot != nullptr) DrawLaserStrip(false);
  return true;
}

void CSTGShotScriptKW::DrawLaserStrip(bool fading) {
  const SourceRect& r = m_graphicRect;
  const int32_t length = std::max(m_laserLength, kMinLaserLength);
  // Height of the graphic's slice per trail point: 64 high with a length of 16 gives 4. The
  // maximum keeps the divisor at 8 or more.
  const double h = static_cast<double>(r.bottom - r.top) / length;
  const int32_t quad_h = RealToInt(h);
  // Half the width, since the quads reach from -w to w.
  const int32_t w = RealToInt(m_laserWidth / 2.0f);
  const int32_t f = m_drawAlpha;
  CSpriteList& list = g_pSTGTaskShot->Batch(
      fading && m_shotData != nullptr ? kBatchUserAdd : kBatchBuiltInAdd);
  if (fading) {
    const uint32_t grey = ShotArgb(ShotByte(f), ShotByte(f), ShotByte(f), ShotByte(f));
    list.AddSpriteRect(r.left, r.top, r.right, r.bottom, -w, quad_h, w, 0, m_x, m_y, 0.5f, 1.0f,
                       1.0f, 0.0f, 0.0f, m_angle + 270.0f, grey, 0xFFFFFF);
  } else {
    list.AddSpriteRect(0, 0, 0, 0, -w, quad_h, w, 0, m_x, m_y, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f,
                       m_angle + 270.0f, ScaledColor(f), 0xFFFFFF);
  }
  // The newer part ramps up from 0 at the head, then the brightness falls point by point.
  const int32_t ramp = fading ? length / 4 : length / 2;
  // With a length of 16 and no fading, b climbs 0, 32 and so on to 224 over eight points, then
  // drops by 15 a point: 209, 194. Above a length of 255 this division gives 0 and the brightness
  // stays at its peak.
  const int32_t fall = 255 / length;
  int32_t b = 0;
  const size_t n = m_trail.size();
  for (size_t i = 0; i < n; ++i) {
    const ShotTrailPoint& p = m_trail[n - 1 - i];
    if (static_cast<int64_t>(i) < ramp) {
      b = static_cast<int32_t>(static_cast<int64_t>(i) * 256 / ramp);
    } else {
      b = std::max(b - fall, 0);
    }
    uint32_t colour;
    if (fading) {
      // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
      // allow.
      const int32_t v = std::clamp(b, 0, std::max(f, 0));
      colour = ShotArgb(0xFF, ShotByte(v), ShotByte(v), ShotByte(v));
    } else {
      colour = ScaledColor(b);
    }
    // Slices are computed from the exact h, so rounding does not add up: at 50 high and a length
    // of 16, h is 3.125 and the slice at i = 7 starts 25 down, where whole steps of 3 would give
    // 24.
    const int32_t top = RealToInt(r.top + static_cast<double>(i + 1) * h);
    const int32_t bottom = RealToInt(r.top + static_cast<double>(i + 2) * h);
    list.AddSpriteRectAt(r.left, top, r.right, bottom, -w, quad_h, w, 0, 0, 1, 2, 3, p.x, p.y,
                         0.0f, 0.0f, p.angle + 270.0f, colour, 0xFFFFFF);
  }
}

bool CSTGShotScriptKW::SetCollisionLaser() {
  if (m_laser != 1) return false;
  const size_t n = m_trail.size();
  if (n < 2) return true;
  const size_t last = n * 7 / 8;
  // Pair i joins the points i and i + 1 counted from the newest.
  for (size_t i = n / 8; i + 1 < n; ++i) {
    const ShotTrailPoint& a = m_trail[n - 1 - i];
    const ShotTrailPoint& b = m_trail[n - 2 - i];
    AddAttackSegment(a.x, a.y, b.x, b.y, m_laserWidth / 2.0f, CSTGTaskHit::kSideEnemy, 1.0, 0);
    if (i > last) break;
  }
  return true;
}

void CSTGShotScriptKW::DrawGraphic(float x, float y) {
  CTextureData* texture = GetTexture();
  if (texture == nullptr) return;
  const SourceRect& r = m_graphicRect;
  const uint32_t colour = ShotArgb(ShotByte(CSTGScriptKWBase::m_alpha), ShotByte(m_red), ShotByte(m_green),
                                   ShotByte(m_blue));
  texture->DrawSprite(r.left, r.top, r.right, r.bottom, x, y, 0.5f, m_scaleX, m_scaleY, m_angleX,
                      m_angleY, m_angleZ, colour, 0xFFFFFF);
}

bool CSTGShotScriptKW::MadeInThisWalk() const {
  // 0 stands for no walk and has to be ruled out first, or a bullet made outside a walk would
  // match a manager that is between walks.
  return m_madeInWalk != 0 && g_pSTGTaskShot != nullptr &&
         g_pSTGTaskShot->CurrentWorkWalk() == m_madeInWalk;
}

const ScriptBlockMap* CSTGShotScriptKW::CachedBlocks() const {
  if (g_pSTGSystem == nullptr) return nullptr;
  auto it = g_pSTGSystem->m_compiledScripts.find(m_sharedPath);
  // The pointer leads into the cache itself and must not be kept beyond the removal of that entry.
  return it == g_pSTGSystem->m_compiledScripts.end() ? nullptr : &it->second;
}

ShotScriptLookup CreateShotScriptFromBlock(const CSTGScriptKWBase& host,
                                           const std::string& cache_key, const std::string& name,
                                           float x, float y, float speed, float angle,
                                           int32_t delay, const kw::value& argument,
                                           int32_t owner_id, int32_t* id) {
  if (g_pSTGSystem == nullptr) return ShotScriptLookup::kNotCached;
  auto file = g_pSTGSystem->m_compiledScripts.find(cache_key);
  if (file == g_pSTGSystem->m_compiledScripts.end()) return ShotScriptLookup::kNotCached;
  auto block = file->second.find(name);
  if (block == file->second.end()) return ShotScriptLookup::kUnknownName;
  // Only a shot block's engine was compiled with the shot table.
  if (block->second.kind != ScriptBlock::kShot) return ShotScriptLookup::kNotShot;
  // Checked before anything is built: a block whose "Initialize" makes itself again would
  // otherwise recurse without end.
  if (CSTGShotScriptKW::NestedConstructions() >= CSTGShotScriptKW::kMaxNestedShotScripts) {
    return ShotScriptLookup::kTooDeep;
  }
  if (!ShotScriptMayStart()) {
    *id = kShotNoId;
    return ShotScriptLookup::kMade;
  }
  ShotScriptRequest request;
  request.scriptPath = host.m_scriptPath;
  request.cacheKey = cache_key;
  request.hostText = host.m_text;
  request.source = block->second.text;
  request.engine = block->second.engine;
  request.lineOffset = block->second.lineOffset;
  request.x = x;
  request.y = y;
  request.speed = speed;
  request.angle = angle;
  request.delay = delay;
  request.argument = argument;
  auto* shot = new CSTGShotScriptKW(request);
  const auto* maker = dynamic_cast<const CSTGShotScriptKW*>(&host);
  // Set before registration, so it is in force at the bullet's first Work. If an older bullet
  // makes B in this walk, B does not wait; a C made by B in the same walk does.
  if (maker != nullptr && maker->MadeInThisWalk()) shot->WaitForNextFrame();
  *id = g_pSTGTaskShot->RegisterShot(shot, kOwnerEnemy, owner_id);
  return ShotScriptLookup::kMade;
}

std::string ShotScriptLookupMessage(ShotScriptLookup result, const std::string& name) {
  switch (result) {
    case ShotScriptLookup::kUnknownName: return FillText(texts::kUnknownShotBlock, {name});
    case ShotScriptLookup::kNotShot: return FillText(texts::kNotShotBlock, {name});
    case ShotScriptLookup::kTooDeep: return FillText(texts::kShotScriptTooDeep, {name});
    // kMade and kNotCached have no text, and FromBlock does not ask for one.
    default: return "";
  }
}
