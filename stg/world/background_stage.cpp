/*
 * Draws what lies behind the play and the border around it: lit 3-D scenes, a scrolling picture,
 * two sprite layers, or events of a script host. The stage backgrounds share StageFrame, which
 * advances scrolling, fade and frame counter in Work; their Render then draws the border first and
 * the scene after it. Script-drawn ones go through DrawHostEvent, which lends the host a scaled
 * alpha for one event. A spell background switches the stage background off after its opening
 * frames, keeps the pointer in m_taken and hands the steps back in LeavePlay.
 */
#include "stg/world/background_stage.h"

#include "base/config.h"
#include "base/real_to_int.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/camera.h"
#include "directx/direct_graphics.h"
#include "directx/light.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/clock.h"
#include "stg/host/play_field.h"
#include "stg/host/script_kw_base.h"
#include "stg/host/script_path.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/effect_draw.h"
#include "stg/world/enemy_base.h"
#include "stg/world/magic_circle.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

using namespace effect_draw;

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr const char* kMainArchive = "qv_lar.dat";
// By this frame a stage background fading by 1/60 a frame has gone from 1.0 to about 0, so
// stopping it then causes no visible jump.
constexpr int32_t kSpellTakeFrame = 60;

// A result of 1 alone counts as owning the texture. Callers keep it in an m_owns flag, and Forget
// deletes nothing without that flag, so a name this object did not load stays for its other users.
bool Load(const std::string& path) {
  return g_pTextureList != nullptr &&
         g_pTextureList->LoadTexture(path, kColorKey, gfx::kFmtA8R8G8B8) == 1;
}

void Forget(bool owned, const std::string& name) {
  if (owned && g_pTextureList != nullptr) g_pTextureList->DeleteTexture(name);
}

gfx::Device* Device() { return g_pDirectGraphics != nullptr ? g_pDirectGraphics->GetDevice() : nullptr; }

// Does nothing while there is no graphics object or device, so drawing code can set states without
// checking first.
void State(gfx::RenderState state, uint32_t value) {
  if (gfx::Device* d = Device()) d->SetRenderState(state, value);
}

void PlayViewport() {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->SetViewport(0);
}

// The meshes of the built-in 3-D backgrounds: lit, depth-tested and written, no blending,
// linear filter, in the play field.
void BeginOpaqueMeshes() {
  State(gfx::kRsLighting, 1);
  State(gfx::kRsZEnable, 1);
  State(gfx::kRsZWriteEnable, 1);
  Blend(0);
  Filter(kLinear);
  PlayViewport();
}

bool TaskExists(int32_t id) { return g_pTaskManager != nullptr && g_pTaskManager->GetTask(id) != nullptr; }

bool BossExists() { return g_pSTGTaskEnemy != nullptr && g_pSTGTaskEnemy->GetBoss() != nullptr; }

// The camera is shared and is set from the constructors that call this, not on each frame;
// whatever moves it later changes the view of a running background too.
void SetEyeAsDefault() {
  if (g_pCamera3D == nullptr) return;
  g_pCamera3D->SetFocusPoint(0.0f, 0.0f, 0.0f);
  g_pCamera3D->SetEyeAngles(800.0f, 90.0f, 45.0f);
}

// Source and target rectangle are the same, so the frame texture must be laid out in screen
// coordinates: a pixel at (10, 20) of the texture lands at (10, 20) on the screen.
void Strip(CTextureData* t, int32_t l, int32_t top, int32_t r, int32_t b) {
  t->DrawRect(l, top, r, b, l, top, r, b, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

}  // namespace

bool BombOrBorderLives() {
  return g_pSTGTaskEffect != nullptr && (g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB) != nullptr ||
                                         g_pSTGTaskEffect->FindEffect(EFFECT_ID_BORDER) != nullptr);
}

// A missing task, or one that is not a CSTGBackGroundBase, makes the cast yield null and the
// request is dropped.
void FadeBackground(int32_t task_id, int32_t dir) {
  if (g_pTaskManager == nullptr) return;
  if (auto* b = dynamic_cast<CSTGBackGroundBase*>(g_pTaskManager->GetTask(task_id))) b->SetFade(dir);
}

// --- the base ---

CSTGBackGroundBase::CSTGBackGroundBase() { m_ownsFrame = Load(kFrameTexture); }

CSTGBackGroundBase::~CSTGBackGroundBase() { Leave(); }

void CSTGBackGroundBase::LeavePlay() { Forget(m_ownsFrame, kFrameTexture); }

// Stops the Work of the two script layers but leaves their draw step alone. Resume is the
// counterpart.
void CSTGBackGroundBase::Suspend() {
  if (g_pTaskManager == nullptr) return;
  g_pTaskManager->SetWorkEnable(TASK_STAGE_BOTTOM, 0);
  g_pTaskManager->SetWorkEnable(TASK_STAGE_TOP, 0);
}

void CSTGBackGroundBase::Resume() {
  if (g_pTaskManager == nullptr) return;
  g_pTaskManager->SetWorkEnable(TASK_STAGE_BOTTOM, 1);
  g_pTaskManager->SetWorkEnable(TASK_STAGE_TOP, 1);
}

// The step set here lasts only while a bomb or border lives: without one, StageFrame puts 1.0 in
// its place, and a spell background puts in its own step. m_fade2 is a separate value, used as
// opacity by the script-drawn backgrounds.
void CSTGBackGroundBase::SetFade(int32_t dir) {
  if (dir == 1) {
    m_fadeStep = -0.1f;
    m_fade2 = 0.1f;
  } else {
    m_fadeStep = 0.1f;
  }
}

void CSTGBackGroundBase::DrawFrame() {
  CTextureData* t = Texture(kFrameTexture);
  if (t == nullptr) return;
  const PlayFieldRect& f = kPlayField;
  // With a boss present the bottom strip is redrawn on each call, before the early returns below
  // can skip the border.
  if (BossExists()) {
    Blend(kAlpha);
    Filter(kLinear);
    Strip(t, 0, f.top + f.height, kScreenWidth, kScreenHeight);
  }
  const int32_t redraw = g_pDirectGraphics != nullptr ? g_pDirectGraphics->GetFrameRedrawCount() : 0;
  // After 90 frames the border is left as it already stands on the screen, unless flag14 is 1 or a
  // redraw is pending. Code that draws over the border has to ask for that redraw, or its pixels
  // stay.
  if (m_frameCounter > 90 && AppConfig().flag14 != 1 && redraw == 0) return;
  if (m_frameFlag == 0) return;
  Blend(kAlpha);
  Filter(kLinear);
  Strip(t, 0, 0, kScreenWidth, f.top);
  Strip(t, 0, f.top, f.left, f.top + f.height);
  Strip(t, f.left + f.width, f.top, kScreenWidth, f.top + f.height);
  Strip(t, 0, f.top + f.height, kScreenWidth, kScreenHeight);
}

// One Work step of a stage background. The caller passes its own fade and step, because classes
// keep them in different members, and a scroll function that casts the base pointer back to the
// caller's class. Returns false when time stop froze the frame; fade and counter then stand still
// too.
bool CSTGBackGroundBase::StageFrame(float fade_floor, float spell_fade_step, float* fade,
                                    float* fade_step, void (*scroll)(CSTGBackGroundBase*)) {
  // A nonzero m_taskValue skips both the time-stop test and the scrolling, while the fade and the
  // counter go on.
  if (m_taskValue == 0) {
    if (TimeStopLives()) return false;
    scroll(this);
  }
  // Under a spell background the fade may go down to 0, ignoring fade_floor. With a step of -1/60
  // it takes about 60 frames from 1.0.
  if (TaskExists(TASK_SPELL_BACKGROUND)) {
    *fade_step = spell_fade_step;
    *fade += *fade_step;
    if (*fade > 1.0f) *fade = 1.0f;
    if (*fade < 0.0f) *fade = 0.0f;
  } else {
    // With neither bomb nor border the step of 1.0 restores full brightness in a single frame.
    // While one lives, the step from SetFade stays: from 1.0 by -0.1 with a floor of 0.3, the
    // floor is reached in about 7 frames.
    if (!BombOrBorderLives()) *fade_step = 1.0f;
    *fade += *fade_step;
    if (*fade > 1.0f) *fade = 1.0f;
    if (*fade < fade_floor) *fade = fade_floor;
  }
  ++m_frameCounter;
  return true;
}

// Switches light 0 on, so each Render that calls this must switch it off again, through End3D or
// directly, or later drawing would still be lit by it.
void CSTGBackGroundBase::Lit3D(float fade, uint32_t ambient) {
  State(gfx::kRsAmbient, ambient);
  if (g_pLight3D != nullptr) {
    g_pLight3D->SetDirectionalLight(fade, fade, fade, 0.0f, 0.0f, 0.0f, 0.15f, 0.15f, 0.15f, 1.0f,
                                    -1.0f, 1.0f);
  }
  if (gfx::Device* d = Device()) d->LightEnable(0, true);
}

void CSTGBackGroundBase::End3D() {
  State(gfx::kRsZEnable, 0);
  State(gfx::kRsZWriteEnable, 0);
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetFog(0, 0.0f, 0.0f, 0);
  if (gfx::Device* d = Device()) d->LightEnable(0, false);
}

// --- Default ---

CSTGBackGround_Default::CSheetBack::CSheetBack() {}

// Sways both side edges of each cell by up to 32 around -500 and +500, and moves the texture along
// v by 1/3000 a frame, one whole repeat in 3000 frames.
void CSTGBackGround_Default::CSheetBack::Work() {
  const float half = 1000.0f / 2.0f;
  std::vector<SheetCell>& cells = GetCells();
  for (size_t i = 0; i < cells.size() && i < m_waves.size(); ++i) {
    // Both edges share this speed, and the left one may flip it before the right one uses it.
    // Example: left at -531.8 with speed -0.4 passes -532, is clamped there, and the right edge
    // already moves by +0.4 in the same frame.
    float& s = m_waves[i];
    float& left = cells[i].position[0].x;
    left += s;
    if (left < -half - 32.0f || left > -half + 32.0f) {
      left = left < -half - 32.0f ? -half - 32.0f : -half + 32.0f;
      s = -s;
    }
    float& right = cells[i].position[1].x;
    right += s;
    if (right < half - 32.0f || right > half + 32.0f) {
      right = right < half - 32.0f ? half - 32.0f : half + 32.0f;
      s = -s;
    }
    cells[i].v[0] -= 0.5f / 1500.0f;
    cells[i].v[1] -= 0.5f / 1500.0f;
  }
  // The texture repeats every 1 in v: all cells move up by 1 together, so the surface never
  // shows a seam and the coordinates stay small.
  if (!cells.empty() && cells.back().v[0] < 0.0f) {
    for (SheetCell& c : cells) {
      c.v[0] += 1.0f;
      c.v[1] += 1.0f;
    }
  }
}

CSTGBackGround_Default::CSTGBackGround_Default() {
  SetEyeAsDefault();
  m_ownsPool = Load(kPoolTexture);
  m_water.Create(g_pDirectGraphics, kPoolTexture, 64, 0, 0, 511, 511, 1000.0f, 1500.0f);
  // One sway speed per cell, so this has to follow Create. Speeds lie within 0.5 either way;
  // without a random source they are 0 and the edges stay still.
  m_water.m_waves.resize(m_water.GetCells().size());
  for (float& s : m_water.m_waves) {
    s = m_water.GetRandom() != nullptr ? static_cast<float>(m_water.GetRandom()->GetReal(-0.5, 0.5)) : 0.0f;
  }
}

// Leave is called in this destructor because, once it has finished, virtual calls no longer reach
// this class's LeavePlay and the pool texture would not be released.
CSTGBackGround_Default::~CSTGBackGround_Default() { Leave(); }

void CSTGBackGround_Default::LeavePlay() {
  Forget(m_ownsPool, kPoolTexture);
  CSTGBackGroundBase::LeavePlay();
}

void CSTGBackGround_Default::Work() {
  const bool ran = StageFrame(0.3f, -1.0f / 60.0f, &m_fade, &m_fadeStep, [](CSTGBackGroundBase* b) {
    static_cast<CSTGBackGround_Default*>(b)->m_water.Work();
  });
  // Under a spell background the opacity keeps its last value and only the light fades.
  if (!ran || TaskExists(TASK_SPELL_BACKGROUND)) return;
  if (BombOrBorderLives()) {
    // Drops at once to a quarter, then climbs back by 0.05 a frame, about 15 frames to full.
    m_waterOpacity = 0.25f;
  } else {
    m_waterOpacity += 0.05f;
    if (m_waterOpacity > 1.0f) m_waterOpacity = 1.0f;
  }
}

void CSTGBackGround_Default::Render() {
  DrawFrame();
  Lit3D(m_fade, 0);
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetFog(1, 400.0f, 1400.0f, 0xFF000000u);
  BeginOpaqueMeshes();
  // Undoes the depth settings of BeginOpaqueMeshes, which is called here for its lighting, filter
  // and viewport. The water is translucent and drawn twice, so neither pass may hide the other by
  // depth.
  State(gfx::kRsZEnable, 0);
  State(gfx::kRsZWriteEnable, 0);
  Blend(kAlpha);
  m_water.Render(0.0f, 100.0f, 0.0f, 1.0f, 1.0f, 0.0f, 90.0f, 0.0f,
                 Argb(RealToInt(m_waterOpacity * 192.0f), 255, 255, 255), 0xFFFFFFFFu);
  Blend(kInverseMultiply);
  // The second pass runs without fog, at a different height and with its own tint. At opacity 0.25
  // the two passes get alpha 48 and 32.
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetFog(0, 400.0f, 1400.0f, 0xFF000000u);
  m_water.Render(0.0f, 500.0f, 0.0f, 1.0f, 1.0f, 0.0f, 90.0f, 0.0f,
                 Argb(RealToInt(m_waterOpacity * 128.0f), 0xA0, 0xA0, 0x50), 0xFFFFFFFFu);
  if (gfx::Device* d = Device()) d->LightEnable(0, false);
}

// --- IceMountain ---

CSTGBackGround_IceMountain::CSTGBackGround_IceMountain() {
  m_mesh = std::make_unique<CMesh3D>(g_pDirectGraphics);
  m_mesh->SetArchiveName(kMainArchive);
  m_mesh->Load(kMesh);
  SetEyeAsDefault();
}

CSTGBackGround_IceMountain::~CSTGBackGround_IceMountain() { Leave(); }

void CSTGBackGround_IceMountain::LeavePlay() {
  m_mesh.reset();
  CSTGBackGroundBase::LeavePlay();
}

void CSTGBackGround_IceMountain::Work() {
  StageFrame(0.1f, -1.0f / 60.0f, &m_fade, &m_fadeStep, [](CSTGBackGroundBase* b) {
    for (float& z : static_cast<CSTGBackGround_IceMountain*>(b)->m_offsets) {
      z += 1.0f;
      // Copies of the mesh move at the same rate and restart from -2000, so the row goes on
      // without end as long as the starting offsets are spaced to match.
      if (z > 1000.0f) z = -2000.0f;
    }
  });
}

void CSTGBackGround_IceMountain::Render() {
  DrawFrame();
  Lit3D(m_fade, 0x404040u);
  BeginOpaqueMeshes();
  for (float z : m_offsets) m_mesh->Render(0.0f, 100.0f, z, 1.001f, 1.001f, 1.001f, 0, 0, 0);
  End3D();
}

// --- User ---

CSTGBackGround_User::CSTGBackGround_User(const std::string& path, float speed_x, float speed_y)
    : m_speedX(speed_x), m_speedY(speed_y) {
  m_name = path;
  // The script names the picture: one out of the application folder is not read.
  if (!IsScriptReadAllowed(path)) return;
  m_ownsImage = Load(path);
  if (CTextureData* t = Texture(path)) {
    m_imageWidth = static_cast<float>(t->GetWidth());
    m_imageHeight = static_cast<float>(t->GetHeight());
  }
}

CSTGBackGround_User::~CSTGBackGround_User() { Leave(); }

void CSTGBackGround_User::LeavePlay() {
  Forget(m_ownsImage, m_name);
  CSTGBackGroundBase::LeavePlay();
}

void CSTGBackGround_User::SetFade(int32_t dir) { m_ownFadeStep = dir == 1 ? -0.1f : 0.1f; }

void CSTGBackGround_User::Work() {
  StageFrame(0.1f, -1.0f / 30.0f, &m_fade2, &m_ownFadeStep, [](CSTGBackGroundBase* b) {
    auto* u = static_cast<CSTGBackGround_User*>(b);
    u->m_scrollX += u->m_speedX;
    // Wraps by subtracting the image size rather than setting 0, which keeps the fraction: width
    // 256, position 255.5 and speed 1 give 256.5, then 0.5.
    if (u->m_speedX > 0.0f && u->m_scrollX > u->m_imageWidth) u->m_scrollX -= u->m_imageWidth;
    if (u->m_speedX < 0.0f && u->m_scrollX < -u->m_imageWidth) u->m_scrollX += u->m_imageWidth;
    u->m_scrollY += u->m_speedY;
    if (u->m_speedY > 0.0f && u->m_scrollY > u->m_imageHeight) u->m_scrollY -= u->m_imageHeight;
    if (u->m_speedY < 0.0f && u->m_scrollY < -u->m_imageHeight) u->m_scrollY += u->m_imageHeight;
  });
}

void CSTGBackGround_User::Render() {
  DrawFrame();
  PlayViewport();
  CTextureData* t = Texture(m_name);
  if (t == nullptr) return;
  Blend(kAlpha);
  Filter(kLinear);
  const PlayFieldRect& f = kPlayField;
  const int32_t sx = RealToInt(m_scrollX);
  const int32_t sy = RealToInt(m_scrollY);
  t->DrawRect(sx, sy, sx + f.width, sy + f.height, f.left, f.top, f.left + f.width, f.top + f.height,
              Argb(RealToInt(m_fade2 * 255.0f), 255, 255, 255), 0xFFFFFFFFu);
}

// --- the script-drawn backgrounds ---

bool DrawHostEvent(CSTGScriptKWBase* host, const char* event, float fade) {
  // False means nothing was drawn or the event failed; callers then skip their resetting of the
  // draw state.
  if (host == nullptr || host->m_ended != 0 || !host->HasEvent(event)) return false;
  // The host's colours are saved and restored around the call, on failure too, so the fade never
  // builds up from frame to frame. Example: alpha 200 with fade 0.5 is 100 during the event and
  // 200 again afterwards.
  const int32_t a = host->m_alpha, r = host->m_red, g = host->m_green, b = host->m_blue;
  host->m_alpha = RealToInt(static_cast<float>(a) * fade);
  host->m_red = host->m_green = host->m_blue = 255;
  const bool ok = host->CallEvent(event);
  host->m_alpha = a;
  host->m_red = r;
  host->m_green = g;
  host->m_blue = b;
  if (!ok) {
    // The box was shown by the host; the play ends.
    host->EndAfterError(ScriptPlace::kOwnEvent);
    return false;
  }
  return true;
}

CSTGBackGround_Script::CSTGBackGround_Script() { m_fade2 = 0.0f; }

CSTGScriptKWBase* CSTGBackGround_Script::Host() const {
  if (g_pTaskManager == nullptr) return nullptr;
  return dynamic_cast<CSTGScriptKWBase*>(g_pTaskManager->GetTask(TASK_STAGE_SCRIPT));
}

// Does not use StageFrame, so time stop holds back neither the fade-in of about 60 frames nor the
// counter.
void CSTGBackGround_Script::Work() {
  m_fade2 += 1.0f / 60.0f;
  if (m_fade2 > 1.0f) m_fade2 = 1.0f;
  ++m_frameCounter;
}

void CSTGBackGround_Script::Render() {
  CSTGScriptKWBase* host = Host();
  if (host == nullptr) return;
  DrawFrame();
  Blend(kAlpha);
  Filter(kLinear);
  PlayViewport();
  // Reapplied on each Render while a bomb or border lives, so the gain from Work has no lasting
  // effect until it ends; then about 30 frames lead back to full.
  if (BombOrBorderLives()) m_fade2 = 0.5f;
  if (!DrawHostEvent(host, "BackGround", m_fade2) || !m_resetsDrawStateAfter) return;
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, 64, 64, 255, 255, 255, 255);
  State(gfx::kRsZEnable, 0);
  State(gfx::kRsZWriteEnable, 0);
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetFog(0, 0.0f, 0.0f, 0);
}

// Stops both steps of the stage background without deleting it. The caller must keep the returned
// pointer for GiveBackStageBackground; null means there was none to take.
CTaskWorkSpace* TakeStageBackground() {
  if (g_pTaskManager == nullptr) return nullptr;
  CTaskWorkSpace* t = g_pTaskManager->GetTask(TASK_STAGE_BACKGROUND);
  if (t == nullptr) return nullptr;
  g_pTaskManager->SetWorkEnable(TASK_STAGE_BACKGROUND, 0);
  g_pTaskManager->SetDrawEnable(TASK_STAGE_BACKGROUND, 0);
  return t;
}

void GiveBackStageBackground(CTaskWorkSpace* taken) {
  if (taken == nullptr || g_pTaskManager == nullptr) return;
  // Only to the background that was taken: one that came since never lost a step.
  CTaskWorkSpace* now = g_pTaskManager->GetTask(TASK_STAGE_BACKGROUND);
  // The pointer is compared and not read through, so it may outlive its task. Nothing happens if
  // either step is already running again.
  if (now != taken || now->m_workEnable > 0 || now->m_drawEnable > 0) return;
  g_pTaskManager->SetWorkEnable(TASK_STAGE_BACKGROUND, 1);
  g_pTaskManager->SetDrawEnable(TASK_STAGE_BACKGROUND, 1);
}

CSTGBackGround_SpellCard::~CSTGBackGround_SpellCard() { Leave(); }

void CSTGBackGround_SpellCard::LeavePlay() {
  GiveBackStageBackground(m_taken);
  CSTGBackGround_Script::LeavePlay();
}

CSTGScriptKWBase* CSTGBackGround_SpellCard::Host() const {
  if (g_pSTGTaskEnemy == nullptr) return nullptr;
  return dynamic_cast<CSTGScriptKWBase*>(g_pSTGTaskEnemy->GetBoss());
}

void CSTGBackGround_SpellCard::Work() {
  CSTGBackGround_Script::Work();
  // The null test keeps a second take from happening. If no stage background exists at this frame,
  // m_taken stays null and LeavePlay has nothing to give back.
  if (m_frameCounter == kSpellTakeFrame && m_taken == nullptr) m_taken = TakeStageBackground();
}

// --- SpellCardDefault ---

CSTGBackGround_SpellCardDefault::CSTGBackGround_SpellCardDefault() {
  m_ownsLayer1 = Load(kLayer1);
  m_ownsLayer2 = Load(kLayer2);
  // Kept: seeded from the tick count, so this background moves differently in every run, in
  // replays too; nothing of the game depends on it.
  m_random = std::make_unique<MersenneTwister>(static_cast<uint32_t>(plat::ProcessClock().NowMs()));
  m_speedX = NewSpeed(0.25, 0.5);
  m_speedY = NewSpeed(0.25, 0.5);
}

CSTGBackGround_SpellCardDefault::~CSTGBackGround_SpellCardDefault() { Leave(); }

void CSTGBackGround_SpellCardDefault::LeavePlay() {
  GiveBackStageBackground(m_taken);
  Forget(m_ownsLayer1, kLayer1);
  Forget(m_ownsLayer2, kLayer2);
  CSTGBackGroundBase::LeavePlay();
}

// The size is drawn first, then a second number picks the sign, half of the range each way. With a
// low bound of 0.25 the speed is never 0, which Work needs, as its wrap tests depend on the sign.
float CSTGBackGround_SpellCardDefault::NewSpeed(double low, double high) {
  float s = static_cast<float>(m_random->GetReal(low, high));
  if (m_random->GetReal(0.0, 256.0) < 128.0) s = -s;
  return s;
}

void CSTGBackGround_SpellCardDefault::Work() {
  // Time stop also holds the frame counter, so the stage background is taken correspondingly
  // later.
  if (TimeStopLives()) return;
  if (BombOrBorderLives()) {
    m_opacity = 0.2f;
  } else {
    m_opacity += 1.0f / 60.0f;
    if (m_opacity > 1.0f) m_opacity = 1.0f;
  }
  // Tested before the counter goes up, so for the same starting value the take comes one Work
  // later than in CSTGBackGround_SpellCard.
  if (m_frameCounter == kSpellTakeFrame && m_taken == nullptr) m_taken = TakeStageBackground();
  m_layer1Y -= 1.0f;
  // Holds the position from 256 up to below 512: 256 goes to 255 and wraps to 511. The step of 256
  // equals the width of the source square used in Render.
  if (m_layer1Y < 256.0f) m_layer1Y += 256.0f;
  m_layer2X += m_speedX;
  // After 256 pixels either way the axis restarts at 0 with a new speed and direction. The two
  // axes do so independently, so the drift keeps changing its slant.
  if ((m_speedX > 0.0f && m_layer2X > 256.0f) || (m_speedX < 0.0f && m_layer2X < -256.0f)) {
    m_layer2X = 0.0f;
    m_speedX = NewSpeed(0.25, 1.0);
  }
  m_layer2Y += m_speedY;
  if ((m_speedY > 0.0f && m_layer2Y > 256.0f) || (m_speedY < 0.0f && m_layer2Y < -256.0f)) {
    m_layer2Y = 0.0f;
    m_speedY = NewSpeed(0.25, 1.0);
  }
  ++m_frameCounter;
}

void CSTGBackGround_SpellCardDefault::Render() {
  DrawFrame();
  Filter(kLinear);
  PlayViewport();
  const int32_t o = RealToInt(m_opacity * 255.0f);
  if (CTextureData* t = Texture(kLayer1)) {
    Blend(kAlpha);
    const int32_t x = RealToInt(m_layer1X), y = RealToInt(m_layer1Y);
    t->DrawSprite(x, y, x + 255, y + 255, 224.0f, 240.0f, 0.5f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f,
                  Argb(o, 255, 255, 255), 0xFFFFFFFFu);
  }
  if (CTextureData* t = Texture(kLayer2)) {
    Blend(kAdd);
    const int32_t x = RealToInt(m_layer2X), y = RealToInt(m_layer2Y);
    // For additive blending the opacity goes into the colour channels as well as alpha, so the
    // layer adds less light as it fades; at 0.2 each is 51.
    t->DrawSprite(x, y, x + 255, y + 255, 224.0f, 240.0f, 0.5f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f,
                  Argb(o, o, o, o), 0xFFFFFFFFu);
  }
}

// --- the stage script's layers ---

void CSTGBackGround_StageBottom::DrawLayer(const char* event, float dimmed) {
  if (g_pTaskManager == nullptr) return;
  auto* host = dynamic_cast<CSTGScriptKWBase*>(g_pTaskManager->GetTask(TASK_STAGE_SCRIPT));
  // Checked before any draw state changes, so a script without this event leaves the state
  // untouched.
  if (host == nullptr || !host->HasEvent(event)) return;
  Blend(kAlpha);
  Filter(kLinear);
  PlayViewport();
  // The dimming is not eased: it switches to the given value when a bomb or border starts and
  // straight back to 1.0 when it ends.
  m_dimming = BombOrBorderLives() ? dimmed : 1.0f;
  if (!DrawHostEvent(host, event, m_dimming)) return;
  // The event may leave its own text colours, depth settings and fog behind; they are put back
  // here so that later drawing does not inherit them.
  if (g_pTextTexture != nullptr) g_pTextTexture->SetColors(1, 64, 64, 255, 255, 255, 255);
  State(gfx::kRsZEnable, 0);
  State(gfx::kRsZWriteEnable, 0);
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetFog(0, 0.0f, 0.0f, 0);
}

void CSTGBackGround_StageBottom::Render() { DrawLayer("DrawBottomObject", 0.5f); }

// Dims further than the bottom layer during a bomb or border: an alpha of 255 becomes 51 here,
// against about half there.
void CSTGBackGround_StageTop::Render() { DrawLayer("DrawTopObject", 0.2f); }
