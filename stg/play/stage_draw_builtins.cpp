// The stage kind's own drawing built-ins (the picture its "BackGround" event draws: texture,
// rectangle, scale, angles and colour, as a sprite on the screen or a quad in the 3-D scene)
// and the background's frame drawing.
#include <cstdint>
#include <string>

#include "base/real_to_int.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/texture_data.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/play/stage_script_kw.h"
#include "stg/world/background_stage.h"

namespace {

using namespace builtin_values;

// The sprite's depth on the screen and the specular colour of both draws.
constexpr float kSpriteDepth = 0.5f;
constexpr uint32_t kSpecular = 0xFFFFFFu;

CSTGStageScriptKW* Host(kw::script_machine* m) {
  CSTGScriptKWBase* host = CSTGScriptKWBase::FromMachine(m);
  return host != nullptr ? dynamic_cast<CSTGStageScriptKW*>(host) : nullptr;
}
using Draw = DrawStateBuiltins<&Host>;
// The host's colour with alpha, each component modulo 256.
uint32_t Colour(const CSTGStageScriptKW& h) {
  auto byte = [](int32_t v) { return static_cast<uint32_t>(v) % 256u; };
  return (byte(h.m_alpha) << 24) | (byte(h.m_red) << 16) | (byte(h.m_green) << 8) | byte(h.m_blue);
}

value* SetTexture(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGStageScriptKW* h = Host(m)) h->SetTexture(kw::to_mbcs(a[0].as_string()));
  return Void(r);
}
value* SetGraphicRect(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGStageScriptKW* h = Host(m)) {
    h->m_rectLeft = I(a[0]);
    h->m_rectTop = I(a[1]);
    h->m_rectRight = I(a[2]);
    h->m_rectBottom = I(a[3]);
  }
  return Void(r);
}
value* DrawGraphic(value* r, kw::script_machine* m, int, value* a) {
  CSTGStageScriptKW* h = Host(m);
  CTextureData* t = h != nullptr ? h->GetTexture() : nullptr;
  if (t == nullptr) return Void(r);
  t->DrawSprite(h->m_rectLeft, h->m_rectTop, h->m_rectRight, h->m_rectBottom, F(a[0]), F(a[1]),
                kSpriteDepth, h->m_scaleX, h->m_scaleY, h->m_angleX, h->m_angleY, h->m_angleZ,
                Colour(*h), kSpecular);
  return Void(r);
}
// A quad of the rectangle's size centred on the origin, then scaled, turned (yaw the y angle,
// pitch the x angle, roll the z angle, whole degrees) and moved to (x, y, z).
value* DrawGraphic3D(value* r, kw::script_machine* m, int, value* a) {
  CSTGStageScriptKW* h = Host(m);
  CTextureData* t = h != nullptr ? h->GetTexture() : nullptr;
  if (t == nullptr) return Void(r);
  const int32_t half_w = (h->m_rectRight - h->m_rectLeft) / 2;
  const int32_t half_h = (h->m_rectBottom - h->m_rectTop) / 2;
  t->DrawSprite3D(h->m_rectLeft, h->m_rectTop, h->m_rectRight, h->m_rectBottom, -half_w, -half_h,
                  half_w, half_h, F(a[0]), F(a[1]), F(a[2]), h->m_scaleX, h->m_scaleY, 1.0f,
                  RealToInt(h->m_angleY), RealToInt(h->m_angleX), RealToInt(h->m_angleZ),
                  Colour(*h), kSpecular);
  return Void(r);
}
value* SetRenderFrame(value* r, kw::script_machine*, int, value* a) {
  CTaskWorkSpace* task = g_pTaskManager != nullptr ? g_pTaskManager->GetTask(TASK_STAGE_BACKGROUND) : nullptr;
  if (auto* background = dynamic_cast<CSTGBackGroundBase*>(task)) {
    background->m_frameFlag = static_cast<uint8_t>(I(a[0]));
  }
  return Void(r);
}

const BuiltinBinding kRows[] = {
    {"SetTexture", 1, K("st"), &SetTexture},
    {"SetGraphicRect", 4, K("st"), &SetGraphicRect},
    {"SetGraphicExpansion", 2, K("st"), &Draw::SetGraphicScale},
    {"SetGraphicScale", 2, K("st"), &Draw::SetGraphicScale},  // one function, two names
    {"SetGraphicAngle", 3, K("st"), &Draw::SetGraphicAngle},
    {"SetAlpha", 1, K("st"), &Draw::SetAlpha},
    {"SetColor", 3, K("st"), &Draw::SetColor},
    {"DrawGraphic", 2, K("st"), &DrawGraphic},
    {"DrawGraphic3D", 3, K("st"), &DrawGraphic3D},
    {"SetRenderFrame", 1, K("st"), &SetRenderFrame},
};

}  // namespace

extern const BuiltinBindingList kStageDrawBuiltins = QV_BINDING_LIST(kRows);
