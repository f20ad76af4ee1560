/*
 * Checks scriptable effect objects at three depths: vertex and movement arithmetic on a lone
 * object, script built-ins called by name, and a complete script whose quad is read back as
 * pixels. In the last two, objects go to a CSTGTaskEffect, which returns an id; later calls carry
 * only that id and look the object up again. The manager is never passed to the built-ins, which
 * reach it through a global pointer, so it must exist before they run. A script host also
 * remembers the ids it created, and deleting the host removes those effects from the manager.
 */
#include "stg/world/obj_effect.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "directx/graphics_fixture.h"
#include "platform/app_dir.h"
#include "platform/temp_folder.h"
#include "stg/host/script_effects.h"
#include "stg/support/host_support.h"
#include "stg/support/recording_collision_resolver.h"
#include "stg/world/stg_task_effect.h"

namespace {

using Kind = STGScriptKind;

// The vertex operations on their own (a recording device stands behind the textures).
class ObjEffectTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    ASSERT_EQ(StartRecording(), 1);
    MakeList();
    // The sides differ on purpose, so a mix-up of width and height in the texture coordinates
    // changes the result.
    Solid("tex256", 256, 128, 0xFFFFFFFFu);
  }
  CSTGObjEffect o;
};

TEST_F(ObjEffectTest, FreshObject) {
  EXPECT_EQ(o.m_objectKind, OBJ_EFFECT);
  EXPECT_EQ(o.m_taskId, -1);
  EXPECT_EQ(o.m_workLayer, 3);
  EXPECT_EQ(o.m_drawLayer, 3);
  EXPECT_EQ(o.m_primitiveType, 4);
  EXPECT_EQ(o.m_blendMode, 1);
  EXPECT_EQ(CSTGObjSpell().m_objectKind, OBJ_SPELL);
}

TEST_F(ObjEffectTest, Vertices) {
  o.CreateVertex(4);
  o.SetVertexXY(1, 10, 20);
  // Alpha comes first and scales the colour: 255 * 128 / 255 = 128, so each byte becomes 0x80.
  o.SetVertexColor(0, 128, 255, 255, 255);
  // Components are clamped to 0..255 before packing: 300 becomes 0xFF and -5 becomes 0x00.
  o.SetVertexColor(2, 300, -5, 255, 128);
  o.SetVertexColor(9, 1, 1, 1, 1);  // ignored
  o.SetVertexXY(-1, 1, 1);
  o.SetVertexUV(3, 64, 64);  // no texture yet: nothing
  EXPECT_EQ(o.GetVertices()[0].diffuse, 0x80808080u);
  EXPECT_EQ(o.GetVertices()[2].diffuse, 0xFF00FF80u);
  // Positions are stored half a pixel lower than given: 10 becomes 9.5 and 20 becomes 19.5.
  EXPECT_EQ(o.GetVertices()[1].x, 9.5f);
  EXPECT_EQ(o.GetVertices()[1].y, 19.5f);
  EXPECT_EQ(o.GetVertices()[3].u, 0.0f);
  EXPECT_FALSE(o.SetTexture("missing"));
  EXPECT_TRUE(o.SetTexture("tex256"));
  // The call is repeated because the first one had no texture size to divide by. Now 64 / 256
  // gives u = 0.25 and 64 / 128 gives v = 0.5.
  o.SetVertexUV(3, 64, 64);
  EXPECT_EQ(o.GetVertices()[3].u, 0.25f);
  EXPECT_EQ(o.GetVertices()[3].v, 0.5f);
  // Resizing keeps what was there and adds fresh vertices; creating again resets all.
  o.ResizeVertexCount(6);
  ASSERT_EQ(o.GetVertices().size(), 6u);
  EXPECT_EQ(o.GetVertices()[1].x, 9.5f);
  // This reference points into the vertex storage, so it may be read only until the next
  // CreateVertex, which can replace that storage.
  const ObjEffectVertex& fresh = o.GetVertices()[5];
  EXPECT_EQ(fresh.rhw, 1.0f);
  EXPECT_EQ(fresh.diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(fresh.specular, 0xFFFFFFFFu);
  EXPECT_EQ(fresh.x, 0.0f);
  // The count is already 6, so this shows that creating resets the vertices even when the size
  // does not change.
  o.CreateVertex(6);
  EXPECT_EQ(o.GetVertices()[1].x, 0.0f);
  // Extreme counts are bounded rather than refused: a negative one leaves no vertices, a huge one
  // stops at kMaxVertices.
  o.CreateVertex(-3);
  EXPECT_TRUE(o.GetVertices().empty());
  o.CreateVertex(1 << 30);
  EXPECT_EQ(o.GetVertices().size(), static_cast<size_t>(CSTGObjEffect::kMaxVertices));
}

TEST_F(ObjEffectTest, TrianglesPerPrimitive) {
  // Type 4 uses whole triples, so 7 vertices give 2 triangles and one is left over. Types 5 and 6
  // give the count minus 2, held at 0 when there are too few: 1 vertex gives 0, not -1. Type 7
  // gives 0 whatever the count.
  struct Case {
    int type, vertices, triangles;
  } cases[] = {{4, 7, 2}, {4, 2, 0}, {5, 4, 2}, {5, 2, 0}, {6, 5, 3}, {6, 1, 0}, {7, 9, 0}};
  for (const Case& c : cases) {
    o.SetPrimitiveType(c.type);
    o.CreateVertex(c.vertices);
    EXPECT_EQ(o.TriangleCount(), c.triangles) << c.type << " " << c.vertices;
  }
}

TEST_F(ObjEffectTest, WorkMovesBySpeedAndAngle) {
  o.m_x = 100;
  o.m_y = 100;
  o.m_speed = 2;
  o.m_angle = 90;
  o.Work();
  // Angles are in degrees and 90 points along +y: x gains 2 * cos 90 = 0, y gains 2 * sin 90 = 2.
  // The tolerance absorbs rounding in the trigonometry.
  EXPECT_NEAR(o.m_x, 100.0f, 1e-4);
  EXPECT_NEAR(o.m_y, 102.0f, 1e-4);
  // Work moves the object but leaves the frame counter alone.
  EXPECT_EQ(o.m_frameCounter, 0);
}

TEST_F(ObjEffectTest, BuiltInsFindOnlyEffectObjects) {
  CSTGTaskEffect fx;
  stg_test::Caller c;
  // A live effect with a valid id but of the wrong kind: the built-ins must check the kind as well
  // as whether the id exists.
  int32_t plain = fx.AddEffect(new CSTGEffectBase, 0);
  auto* object = new CSTGObjEffect;
  int32_t id = fx.AddEffect(object, 0);
  auto call = [&](const char* name, std::vector<double> args) {
    std::vector<kw::value> v;
    for (double a : args) v.push_back(c.Real(a));
    return c.Call(Kind::kShot, name, v).as_boolean();
  };
  EXPECT_FALSE(call("ObjEffect_SetScale", {static_cast<double>(plain), 2, 2}));
  EXPECT_FALSE(call("ObjEffect_SetScale", {-1, 2, 2}));
  EXPECT_TRUE(call("ObjEffect_SetScale", {static_cast<double>(id), 2, 3}));
  EXPECT_EQ(object->m_scaleY, 3.0f);
  EXPECT_TRUE(call("ObjEffect_SetLayer", {static_cast<double>(id), 12}));
  EXPECT_EQ(object->m_drawLayer, 12);
  // The script's layer is for drawing only; the pass in which the object works stays as it was.
  EXPECT_EQ(object->m_workLayer, 3);
  EXPECT_TRUE(call("ObjEffect_CreateVertex", {static_cast<double>(id), 1}));
  // Called directly because the helper above converts its arguments to reals, and a texture name
  // is text.
  EXPECT_FALSE(c.Call(Kind::kShot, "ObjEffect_SetTexture", {c.Real(id), c.Text("none")}).as_boolean());
  EXPECT_TRUE(c.Call(Kind::kShot, "ObjEffect_SetTexture", {c.Real(id), c.Text("tex256")}).as_boolean());
  // Texel coordinates are cut to whole numbers before the division: 31.9 counts as 31, giving 31 /
  // 256.
  EXPECT_TRUE(call("ObjEffect_SetVertexUV", {static_cast<double>(id), 0, 31.9, 0}));
  EXPECT_EQ(object->GetVertices()[0].u, 31.0f / 256.0f);
}

// Only a spell object lays bomb areas, for this frame, owned by itself.
TEST_F(ObjEffectTest, SpellObjectsLayBombAreas) {
  CSTGTaskEffect fx;
  // Never handed to the calls below: the built-ins find the resolver themselves, so it has to be
  // alive before the first of them.
  stg_fakes::RecordingCollisionResolver hit;
  stg_test::Caller c;
  int32_t effect = fx.AddEffect(new CSTGObjEffect, 0);
  int32_t spell = fx.AddEffect(new CSTGObjSpell, 0);
  auto call = [&](const char* name, int32_t id, std::vector<double> args, bool flag) {
    std::vector<kw::value> v{c.Real(id)};
    for (double a : args) v.push_back(c.Real(a));
    v.push_back(kw::value(stg_test::Host::Types().get_boolean_type(), flag));
    return c.Call(Kind::kSpell, name, v).as_boolean();
  };
  EXPECT_FALSE(call("ObjSpell_SetIntersecrionCircle", effect, {1, 2, 3, 4}, true));
  // A refused call must also have no side effect, not merely return false.
  EXPECT_TRUE(hit.calls.empty());
  EXPECT_TRUE(call("ObjSpell_SetIntersecrionCircle", spell, {10, 20, 30, 2.5}, true));
  EXPECT_TRUE(call("ObjSpell_SetIntersecrionLine", spell, {1, 2, 3, 4, 8, 0.5}, false));
  ASSERT_EQ(hit.calls.size(), 2u);
  const stg_fakes::HitCall& circle = hit.calls[0];
  EXPECT_EQ(circle.kind, stg_fakes::HitCall::kBombCircle);
  EXPECT_EQ(circle.r, 30.0f);
  // No script argument supplies the side; the built-in sets it.
  EXPECT_EQ(circle.side, 2);
  EXPECT_EQ(circle.damage, 2.5);
  EXPECT_EQ(circle.flag, 1);
  EXPECT_EQ(circle.owner, spell);
  const stg_fakes::HitCall& line = hit.calls[1];
  EXPECT_EQ(line.kind, stg_fakes::HitCall::kBombSegment);
  EXPECT_EQ(line.x2, 3.0f);
  EXPECT_EQ(line.r, 8.0f);  // the width as it stands
  EXPECT_EQ(line.flag, 0);
}

// A host's script makes effect objects through the kinds' shared Obj_Create; they go with it,
// apart from those it deleted itself.
TEST_F(ObjEffectTest, ObjectsOfAHostGoWithIt) {
  // Declared before the host so that it is destroyed after it: the host still needs a manager when
  // it takes its effects away.
  CSTGTaskEffect fx;
  stg_test::Host h(Kind::kShot, "a.txt", "script_main { }");
  int32_t a = CreateOwnedEffectObject(h, OBJ_EFFECT);
  int32_t b = CreateOwnedEffectObject(h, OBJ_SPELL);
  EXPECT_EQ(CreateOwnedEffectObject(h, OBJ_SHOT), -1);
  EXPECT_EQ(fx.GetEffect(b)->m_objectKind, OBJ_SPELL);
  int32_t plain = fx.AddEffect(new CSTGEffectBase, 0);
  // Being in the manager is not enough; a host may delete only effects it created.
  EXPECT_FALSE(DeleteOwnedEffectObject(h, plain));
  EXPECT_TRUE(DeleteOwnedEffectObject(h, a));
  EXPECT_EQ(h.GetOwnedEffects(), std::vector<int32_t>{b});
  EXPECT_EQ(fx.EffectCount(), 2u);
}

// On the GL device: a script makes a textured quad, turns it a quarter and lets it move; it
// draws in its own layer, and goes with its host.
class ObjEffectPixels : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(dir_.Os());
    StartGl();
    MakeList();
    dev = graphics->GetDevice();
    graphics->SetViewport(0, 0, 640, 480);
    graphics->SetTextureFilter(5);
    g_pDirectGraphics = graphics.get();
    // Left half red, right half green.
    CTextureData* t = Solid("tex", 64, 64, 0xFFFF0000u);
    std::vector<uint32_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) texels[y * 64 + x] = x < 32 ? 0xFFFF0000u : 0xFF00FF00u;
    }
    // Replaces the plain red fill. Two colours let the test see which way the quad turned, which
    // its outline alone could not show.
    t->GetTexture()->Upload(texels.data());
  }
  void Clear() {
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
  }
  uint32_t Pixel(int x, int y) { return dev->ReadBackBuffer({x, y, 1, 1})[0]; }
  TempFolder dir_;
  gfx::Device* dev = nullptr;
};

kw::value* TestCreate(kw::value* r, kw::script_machine* m, int, kw::value* a) {
  // Script numbers are reals, so the kind arrives and the id leaves as one. The running machine
  // leads back to its host, which becomes the owner.
  int32_t id = CreateOwnedEffectObject(*CSTGScriptKWBase::FromMachine(m), static_cast<int32_t>(a[0].as_real()));
  *r = kw::value(m->get_type_manager()->get_real_type(), static_cast<double>(id));
  return r;
}
// (id, x, y, speed, angle) of an effect object, which the object built-ins of the kinds set.
kw::value* TestPlace(kw::value* r, kw::script_machine*, int, kw::value* a) {
  CSTGEffectBase* e = g_pSTGTaskEffect->GetEffect(static_cast<int32_t>(a[0].as_real()));
  e->m_x = static_cast<float>(a[1].as_real());
  e->m_y = static_cast<float>(a[2].as_real());
  e->m_speed = static_cast<float>(a[3].as_real());
  e->m_angle = static_cast<float>(a[4].as_real());
  *r = kw::value();
  return r;
}

TEST_F(ObjEffectPixels, ATexturedTurnedQuadInItsLayer) {
  CSTGTaskEffect fx;
  // The last number is the argument count, which has to match the script's calls and the indices
  // read from a.
  const std::vector<kw::builtin_entry> extra = {{"Create", &TestCreate, 1}, {"Place", &TestPlace, 5}};
  // Allocated on the heap so the test can end the host while the manager lives on.
  auto* h = new stg_test::Host(
      Kind::kShot, "a.txt",
      "script_main { @Initialize {\n"
      "  let id = Create(OBJ_EFFECT);\n"
      "  ObjEffect_SetTexture(id, \"tex\");\n"
      "  ObjEffect_SetPrimitiveType(id, PRIMITIVE_TRIANGLESTRIP);\n"
      "  ObjEffect_CreateVertex(id, 4);\n"
      "  ObjEffect_SetVertexXY(id, 0, -40, -20); ObjEffect_SetVertexUV(id, 0, 0, 0);\n"
      "  ObjEffect_SetVertexXY(id, 1, 40, -20); ObjEffect_SetVertexUV(id, 1, 64, 0);\n"
      "  ObjEffect_SetVertexXY(id, 2, -40, 20); ObjEffect_SetVertexUV(id, 2, 0, 64);\n"
      "  ObjEffect_SetVertexXY(id, 3, 40, 20); ObjEffect_SetVertexUV(id, 3, 64, 64);\n"
      "  ObjEffect_SetAngle(id, 0, 0, 90);\n"
      "  ObjEffect_SetLayer(id, 5);\n"
      "  Place(id, 300, 240, 2, 0);\n"
      "} }",
      extra);
  ASSERT_EQ(h->m_ended, 0);
  ASSERT_EQ(fx.EffectCount(), 1u);
  // Ten frames at 2 pixels along +x: the centre is at (320, 240).
  for (int frame = 0; frame < 10; ++frame) {
    // Walking each work layer once per frame moves the quad exactly once, whichever layer it works
    // in.
    for (int n = 0; n < CSTGTaskEffect::kWorkLayers; ++n) fx.WorkLayer(n);
  }
  graphics->SetBlendMode(1);
  Clear();
  fx.RenderLayer(3);
  EXPECT_EQ(Pixel(320, 230), 0xFF000000u);  // not in layer 3
  fx.RenderLayer(5);
  // Turned a quarter: 40 wide and 80 high, its red left half now above, green below.
  EXPECT_EQ(Pixel(320, 215), 0xFFFF0000u);
  // With y pointing down, a quarter turn takes (x, y) to (-y, x). This pixel is 25 below the
  // centre, so it shows x = 25 of the unturned quad: u = (25 + 40) * 64 / 80 = 52, in the green
  // half.
  EXPECT_EQ(Pixel(320, 265), 0xFF00FF00u);
  EXPECT_EQ(Pixel(350, 240), 0xFF000000u);  // inside the unturned quad, outside the turned one
  EXPECT_EQ(Pixel(290, 240), 0xFF000000u);
  EXPECT_EQ(Pixel(320, 276), 0xFF00FF00u);
  // The turned quad reaches 40 below the centre, to y = 280: 276 is inside and 284 outside.
  EXPECT_EQ(Pixel(320, 284), 0xFF000000u);
  delete h;
  EXPECT_EQ(fx.EffectCount(), 0u);
  // The back buffer still holds the earlier quad, so without clearing the last check would read
  // old pixels.
  Clear();
  fx.RenderLayer(5);
  EXPECT_EQ(Pixel(320, 215), 0xFF000000u);
  // The fixture owns the graphics object, so the global must not keep pointing at it after
  // teardown.
  g_pDirectGraphics = nullptr;
}

}  // namespace
