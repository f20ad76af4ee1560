// The spell cards of a player script in whole plays, started as a bomb through UseSpellCard:
// the sample player's card against the sample boss from its start to its end and clean-up,
// the order of its events, its errors, its objects and its built-ins.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/task_id.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/cp932.h"
#include "platform/gfx_recording_device.h"
#include "player_fixture.h"
#include "stg/host/script_kw_base.h"
#include "stg/player/player_script_kw.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_math.h"
#include "stg/player/spell_script_kw.h"
#include "stg/support/source_files.h"
#include "stg/world/background_stage.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/enemy_script_kw.h"
#include "stg/world/obj_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using player_test::kBomb;

class SpellCard : public player_test::PlayerPlay {
 protected:
  // The engine's own effects (cut-in, flash, spell cards) in place of the recording ones.
  void SetUp() override {
    PlayerPlay::SetUp();
    SetPlayerWorld(nullptr);
  }
  void TearDown() override {
    PlayerPlay::TearDown();
    textures.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
  }
  // Graphics on the recording device, so that plays draw every frame.
  void UseGraphics() {
    CDirectGraphics::SetDeviceFactory([](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
      return std::unique_ptr<gfx::Device>(std::make_unique<gfx::RecordingDevice>(p));
    });
    graphics = std::make_unique<CDirectGraphics>();
    ASSERT_EQ(graphics->Initialize("spell", 0, 640, 480), 1);
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
  }
  gfx::RecordingDevice* Device() const { return static_cast<gfx::RecordingDevice*>(graphics->GetDevice()); }
  // One frame, drawn; the draws made with the texture of that name.
  int DrawnFrame(const std::string& texture) {
    Frame();
    return Drawn(texture);
  }
  int Drawn(const std::string& texture) {
    Device()->ClearLog();
    tasks->Render();
    const CTextureData* t = textures->LookupTexture(texture);
    int n = 0;
    for (const auto& d : Device()->draws) n += t != nullptr && d.texture == t->GetTexture() ? 1 : 0;
    return n;
  }

  // A player whose bomb is UseSpellCard(`use`) and whose file ends with `spells` (UTF-8), at
  // player\t\t.txt; the play started with it.
  CSTGPlayerScriptKW* StartPlayer(const std::string& use, const std::string& spells) {
    const std::string text =
        "#Quillvane[Player]\n"
        "script_player_main {\n"
        "  @MainLoop { SetIntersectionCircle(GetPlayerX, GetPlayerY, 2); }\n"
        "  @SpellCard { " + use + " }\n"
        "}\n" + spells;
    app.Write("player/t/t.txt", cp932::FromUtf8(text));
    PlayerInfoRecord r;
    r.playerKind = -1;
    r.scriptPath = "player\\t\\t.txt";
    return dynamic_cast<CSTGPlayerScriptKW*>(Start(r));
  }
  // One frame with the bomb key pressed: the spell card starts and runs its first frame.
  CSTGSpellScriptKW* Bomb() {
    Frame({kBomb});
    return Spell();
  }
  static CSTGSpellScriptKW* Spell() {
    return dynamic_cast<CSTGSpellScriptKW*>(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB));
  }
  // The text a script stored with SetCommonData(key, text); "" when none.
  std::string Data(const std::string& key) const {
    const kw::value* v = play->m_commonData.GetDefaultArea().FindValue(cp932::FromUtf8(key));
    return v != nullptr ? cp932::ToUtf8(kw::to_mbcs(v->as_string())) : std::string();
  }
  double Number(const std::string& key) const {
    const kw::value* v = play->m_commonData.GetDefaultArea().FindValue(cp932::FromUtf8(key));
    return v != nullptr ? v->as_real() : -12345.0;
  }
  void PlaySampleCard(bool draw);
  // "end" in the save file of the fixture's script, as a card's Finalize last saved it; 0 when
  // none was saved, -1 for a file that does not read.
  int SavedEnds() { return stg_test::SavedNumber(app.Read("script/s_save.dat"), "end"); }

  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;

  static CSTGBackGroundBase* StageBackground() {
    return dynamic_cast<CSTGBackGroundBase*>(g_pTaskManager->GetTask(TASK_STAGE_BACKGROUND));
  }
};

// Events append their letter to the common data "log"; the top level writes "T".
const char* const kLoggingSpell =
    "script_spell Log {\n"
    "  function Note(s) { SetCommonData(\"log\", GetCommonDataDefault(\"log\", \"\") ~ s); }\n"
    "  Note(\"T\");\n"
    "  @Initialize { Note(\"I\"); End; }\n"
    "  @MainLoop { Note(\"M\"); }\n"
    "  @Finalize { Note(\"F\"); }\n"
    "}\n";

// The sample player's card against the sample boss, bombed from its start position; with
// `draw` every frame is drawn on the recording device and the card's drawing is checked too.
void SpellCard::PlaySampleCard(bool draw) {
  for (const char* f : {"sample.txt", "sample_shot.txt", "sample.png", "sample_cutin.png"}) {
    app.Write(std::string("player/sample/") + f, stg_test::ReadSourceFile(std::string("assets/game/player/sample/") + f));
  }
  app.Write("script/frost/blizzard.txt", stg_test::ReadSourceFile("assets/game/script/frost/steps/blizzard.txt"));
  engine_resolver = true;
  if (draw) UseGraphics();
  PlayerInfoRecord r;
  r.playerKind = -1;
  r.scriptPath = "player\\sample\\sample.txt";
  CSTGPlayerBase* player = Start(r);
  ASSERT_NE(player, nullptr);
  EnemyCreateInfo info;
  info.scriptPath = app.In("script\\frost\\blizzard.txt");
  info.x = player->m_x;
  info.y = 100;
  auto* boss = new CSTGEnemyScriptKW(info);
  ASSERT_EQ(g_pSTGTaskEnemy->AddBoss(boss), 1);
  Frames(30);
  const std::string sheet = "player\\sample\\sample.png";
  const std::string picture = "player\\sample\\sample_cutin.png";
  const int craft = draw ? DrawnFrame(sheet) : 0;
  if (draw) ASSERT_GT(craft, 0);
  const double life = boss->m_life;
  const float bombs = player->m_bombs;
  // The boss's spell card has put its background over the stage's.
  CSTGBackGroundBase* stage = StageBackground();
  ASSERT_NE(stage, nullptr);
  auto* background = dynamic_cast<CSTGBackGroundBase*>(g_pTaskManager->GetTask(TASK_SPELL_BACKGROUND));
  ASSERT_NE(background, nullptr);

  CSTGSpellScriptKW* spell = Bomb();
  ASSERT_NE(spell, nullptr);
  EXPECT_EQ(player->m_bombs, bombs - 1.0f);
  EXPECT_EQ(spell->GetArgument().as_real(), 15.0);
  // The cut-in with its flash, the ring made at the top level, the slower craft, the dimmed
  // background.
  auto* cutin = dynamic_cast<CSTGPlayerCutIn01*>(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN));
  ASSERT_NE(cutin, nullptr);
  EXPECT_EQ(cutin->m_title, "Sample Sign: Star Shower");
  EXPECT_EQ(cutin->m_picture, "player\\sample\\sample_cutin.png");
  ASSERT_EQ(spell->GetOwnedEffects().size(), 1u);
  EXPECT_EQ(player->m_fastSpeed, 3.0f);
  EXPECT_EQ(player->m_slowSpeed, 1.4f);
  EXPECT_EQ(player->m_invincibility, 258);
  EXPECT_EQ(background->m_fadeStep, -0.1f);
  EXPECT_EQ(stage->m_fade2, 0.1f);

  // 48 frames of cut-in, 15 stars one every 8 frames, a second for the last to rise: End in
  // the 228th frame of the card, and it is gone at its next.
  std::vector<int32_t> owned;
  int frames = 1;
  size_t most = 0;
  bool picture_shown = false;
  while (Spell() != nullptr && frames < 400) {
    EXPECT_EQ(Spell(), spell);
    for (int32_t id : spell->GetOwnedEffects()) {
      if (std::find(owned.begin(), owned.end(), id) == owned.end()) owned.push_back(id);
    }
    most = std::max(most, spell->GetOwnedEffects().size());
    picture_shown = picture_shown || (draw && textures->LookupTexture(picture) != nullptr);
    Frame();
    ++frames;
    // The ring and the stars draw themselves from the craft's sheet.
    if (draw && Spell() != nullptr) {
      EXPECT_EQ(Drawn(sheet), craft + static_cast<int>(spell->GetOwnedEffects().size())) << frames;
    }
  }
  if (draw) {
    EXPECT_TRUE(picture_shown);
    EXPECT_EQ(textures->LookupTexture(picture), nullptr);
    EXPECT_EQ(Drawn(sheet), craft);
  }
  EXPECT_EQ(frames, 229);
  EXPECT_EQ(owned.size(), 16u);  // the ring and 15 stars
  EXPECT_GT(most, 2u);
  EXPECT_LT(most, 16u);  // stars that left the field went before the end

  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_LT(boss->m_life, life);
  // Finalize gave the craft its speeds back; its objects and the cut-in went with it.
  EXPECT_EQ(player->m_fastSpeed, 4.5f);
  EXPECT_EQ(player->m_slowSpeed, 2.0f);
  for (int32_t id : owned) EXPECT_EQ(g_pSTGTaskEffect->GetEffect(id), nullptr) << id;
  EXPECT_EQ(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
  EXPECT_EQ(background->m_fadeStep, 0.1f);
  EXPECT_EQ(FindPlayer(), player);
  EXPECT_EQ(player->GetState(), PLAYER_NORMAL);
}

TEST_F(SpellCard, TheSampleSpellCardRunsToItsEndDamagesTheBossAndCleansUp) { PlaySampleCard(false); }

// Apart, as a drawing suite: the window the graphics need keeps system memory past the end,
// which the sanitizer run would take for a leak.
class SpellCardDrawing : public SpellCard {};

TEST_F(SpellCardDrawing, TheSampleCardsRingStarsAndCutInPictureDraw) { PlaySampleCard(true); }

TEST_F(SpellCard, EndInInitializeStillRunsMainLoopAndTheNextFrameRunsFinalize) {
  ASSERT_NE(StartPlayer("UseSpellCard(\"Log\", 0);", kLoggingSpell), nullptr);
  CSTGSpellScriptKW* spell = Bomb();
  ASSERT_NE(spell, nullptr);
  EXPECT_EQ(Data("log"), "TIM");
  EXPECT_EQ(spell->m_endFlag, 1);
  // End took the cut-in at once (none was made here); the card goes at its next Work.
  Frame();
  EXPECT_EQ(Spell(), nullptr);
  EXPECT_EQ(Data("log"), "TIMF");
}

// Each failure shows the box of the player's file with the file's line, and the card deletes
// itself at its first Work without running Finalize; the play goes on.
TEST_F(SpellCard, AFailedCardShowsItsBoxAndGoesWithoutFinalize) {
  struct Case {
    const char* name;
    const char* block;  // the card's body; line 7 of the file is its first line
    int line;
    const char* log;  // after the frame the card goes
  } cases[] = {
      {"syntax error", "\n  @Initialize { Note(\"I\"); ) }\n", 8, ""},
      {"top level", "\n  Note(\"T\"); erase([1], 0.5);\n", 8, "T"},
      {"in Initialize", "\n  @Initialize { Note(\"I\"); erase([1], 0.5); }\n", 8, "I"},
      {"in MainLoop", "\n  @Initialize { Note(\"I\"); }\n  @MainLoop { Note(\"M\"); erase([1], 0.5); }\n",
       9, "IM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string spells = std::string("script_spell Bad {\n") +
                               "  function Note(s) { SetCommonData(\"log\", GetCommonDataDefault(\"log\", \"\") ~ s); }" +
                               c.block + "  @Finalize { Note(\"F\"); }\n}\n";
    CSTGPlayerScriptKW* p = StartPlayer("UseSpellCard(\"Bad\", 0);", spells);
    ASSERT_NE(p, nullptr);
    Frame();  // the bomb key of the last play let go
    CSTGSpellScriptKW* spell = Bomb();
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("ScriptError「" + cp932::ToUtf8(app.In("player\\t\\t.txt")) + "」|", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("(" + std::to_string(c.line) + "行目)"), std::string::npos) << boxes[0];
    if (spell != nullptr) EXPECT_TRUE(spell->HasError());
    Frame();
    EXPECT_EQ(Spell(), nullptr);
    EXPECT_EQ(Data("log"), c.log);
    EXPECT_EQ(FindPlayer(), p);
    EXPECT_FALSE(p->HasError());
    g_pSystem->EndScene(1);
  }
}

TEST_F(SpellCard, ItsEffectObjectsGoWithItItsBulletsStay) {
  const char* spells =
      "script_spell Objects {\n"
      "  let first = Obj_Create(OBJ_EFFECT);\n"
      "  let second = Obj_Create(OBJ_EFFECT);\n"
      "  let spell = Obj_Create(OBJ_SPELL);\n"
      "  let shot = Obj_Create(OBJ_SHOT);\n"
      "  SetCommonData(\"first\", first);\n"
      "  SetCommonData(\"second\", second);\n"
      "  SetCommonData(\"spell\", spell);\n"
      "  SetCommonData(\"shot\", shot);\n"
      "  SetCommonData(\"nine\", Obj_Create(9));\n"
      "  Obj_Delete(first);\n"
      "  let frame = 0;\n"
      "  @MainLoop { frame++; if (frame == 5) { End; } }\n"
      "}\n";
  ASSERT_NE(StartPlayer("UseSpellCard(\"Objects\", 0);", spells), nullptr);
  CSTGSpellScriptKW* spell = Bomb();
  ASSERT_NE(spell, nullptr);
  const auto first = static_cast<int32_t>(Number("first"));
  const auto second = static_cast<int32_t>(Number("second"));
  const auto spell_object = static_cast<int32_t>(Number("spell"));
  const auto shot = static_cast<int32_t>(Number("shot"));
  EXPECT_EQ(Number("nine"), -1.0);
  EXPECT_EQ(g_pSTGTaskEffect->GetEffect(first), nullptr);
  ASSERT_NE(dynamic_cast<CSTGObjEffect*>(g_pSTGTaskEffect->GetEffect(second)), nullptr);
  ASSERT_NE(dynamic_cast<CSTGObjSpell*>(g_pSTGTaskEffect->GetEffect(spell_object)), nullptr);
  EXPECT_EQ(spell->GetOwnedEffects(), (std::vector<int32_t>{second, spell_object}));
  CSTGShotBase* bullet = g_pSTGTaskShot->GetShot(shot);
  ASSERT_NE(dynamic_cast<CSTGObjShot*>(bullet), nullptr);
  EXPECT_EQ(bullet->m_ownerKind, kOwnerSpell);
  EXPECT_EQ(bullet->m_ownerId, 0x10000);
  Frames(6);
  EXPECT_EQ(Spell(), nullptr);
  EXPECT_EQ(g_pSTGTaskEffect->GetEffect(second), nullptr);
  EXPECT_EQ(g_pSTGTaskEffect->GetEffect(spell_object), nullptr);
  EXPECT_EQ(g_pSTGTaskShot->GetShot(shot), bullet);
}

TEST_F(SpellCard, ItsBuiltInsMoveThePlayerLayBombAreasAndReadItsArgumentAndFolder) {
  const char* spells =
      "script_spell Acts {\n"
      "  SetCommonData(\"dir\", GetCurrentScriptDirectory);\n"
      "  SetCommonData(\"arg\", GetArgument);\n"
      "  @Initialize { CutIn(99, \"Title\", \"player\\t\\cut.png\"); }\n"
      "  @MainLoop {\n"
      "    SetPlayerX(100); SetPlayerY(300); SetSpeed(6, 3);\n"
      "    SetIntersectionCircle(10, 20, 30, 2.5, false);\n"
      "    SetIntersectionCircle(40, 50, 60, 1, true);\n"
      "  }\n"
      "}\n";
  CSTGPlayerScriptKW* p =
      StartPlayer("SetCommonData(\"id\", UseSpellCard(\"Acts\", \"wind\"));", spells);
  ASSERT_NE(p, nullptr);
  hit->ForgetLast();
  CSTGSpellScriptKW* spell = Bomb();
  ASSERT_NE(spell, nullptr);
  EXPECT_EQ(Number("id"), EFFECT_ID_PLAYER_BOMB);
  EXPECT_EQ(Data("dir"), "player\\t\\");
  EXPECT_EQ(Data("arg"), "wind");
  EXPECT_EQ(p->m_x, 100.0f);
  EXPECT_EQ(p->m_y, 300.0f);
  EXPECT_EQ(p->m_fastSpeed, 6.0f);
  EXPECT_EQ(p->m_slowSpeed, 3.0f);
  const std::vector<stg_fakes::HitCall> areas = hit->LastOf(stg_fakes::HitCall::kBombCircle);
  ASSERT_EQ(areas.size(), 2u);
  for (const stg_fakes::HitCall& a : areas) {
    EXPECT_EQ(a.side, CSTGTaskHit::kSideSpell);
    EXPECT_EQ(a.owner, EFFECT_ID_PLAYER_BOMB);
  }
  EXPECT_EQ(areas[0].x, 10.0f);
  EXPECT_EQ(areas[0].r, 30.0f);
  EXPECT_EQ(areas[0].damage, 2.5);
  EXPECT_EQ(areas[0].flag, 0);
  EXPECT_EQ(areas[1].y, 50.0f);
  EXPECT_EQ(areas[1].flag, 1);
  // The cut-in and the flash at the player; the flag of the running card is set while the
  // cut-in holds the play.
  auto* cutin = dynamic_cast<CSTGPlayerCutIn01*>(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN));
  ASSERT_NE(cutin, nullptr);
  EXPECT_EQ(cutin->m_title, "Title");
  EXPECT_EQ(cutin->m_picture, "player\\t\\cut.png");
  EXPECT_EQ(spell->m_cutInRunning, 1);
  Frames(48);
  EXPECT_EQ(spell->m_cutInRunning, 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(SpellCard, GetArgumentOfAnArgumentWithoutAValueIsVoid) {
  const char* spells =
      "script_spell Void {\n"
      "  @MainLoop { End; }\n"
      "}\n";
  ASSERT_NE(StartPlayer("UseSpellCard(\"Void\", SetAutoEffect(true));", spells), nullptr);
  CSTGSpellScriptKW* spell = Bomb();
  ASSERT_NE(spell, nullptr);
  EXPECT_EQ(spell->GetArgument().get_type(), nullptr);
}

// Whatever ends the play while a card runs (the scene's end, the play's clear of its tasks, or
// a clear of the effects alone), the card goes with the effects: Finalize runs once, while the
// player still exists, what it makes meanwhile goes too, and nothing is used after it went. The
// count its Finalize keeps is read back from the save file it writes, which outlives the play.
TEST_F(SpellCard, ThePlayEndingWhileACardRunsTakesItCleanly) {
  const char* spells =
      "script_spell Long {\n"
      "  let ring = Obj_Create(OBJ_EFFECT);\n"
      "  @Initialize { CutIn(0, \"Long\", \"\"); }\n"
      "  @Finalize {\n"
      "    SetPlayerX(GetPlayerX + 1); Obj_Create(OBJ_EFFECT);\n"
      "    SetCommonData(\"end\", GetCommonDataDefault(\"end\", 0) + 1); SaveCommonData;\n"
      "  }\n"
      "}\n";
  const struct {
    const char* name;
    void (*end)();
    bool playerStays;
  } ends[] = {
      {"scene end", [] { g_pSystem->EndScene(1); }, false},
      {"task clear", [] { g_pTaskManager->ClearTasks(0); }, false},
      {"effects clear", [] { g_pSTGTaskEffect->DeleteAllEffects(); }, true},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    if (&e != ends) {
      TearDown();
      SetUp();
    }
    ASSERT_NE(StartPlayer("UseSpellCard(\"Long\", 0);", spells), nullptr);
    ASSERT_NE(Bomb(), nullptr);
    Frames(10);
    std::remove(app.OsPathOf("script/s_save.dat").c_str());
    ASSERT_EQ(SavedEnds(), 0);
    e.end();
    EXPECT_EQ(SavedEnds(), 1);
    EXPECT_TRUE(g_pSTGTaskEffect == nullptr ||
                g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB) == nullptr);
    EXPECT_EQ(FindPlayer() != nullptr, e.playerStays);
    if (e.playerStays) {
      Frames(3);
      EXPECT_EQ(SavedEnds(), 1);
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
}

// A bomb while a card runs starts nothing: the player waits for the card to go.
TEST_F(SpellCard, TheBackgroundsDimWhileACardLivesAndTheBombKeyWaitsForIt) {
  const char* spells =
      "script_spell Short {\n"
      "  let frame = 0;\n"
      "  @MainLoop { frame++; if (frame == 20) { End; } }\n"
      "}\n";
  CSTGPlayerScriptKW* p = StartPlayer("UseSpellCard(\"Short\", 0);", spells);
  ASSERT_NE(p, nullptr);
  auto* spell_background = new CSTGBackGround_Script;
  g_pTaskManager->AddTask(spell_background, TASK_SPELL_BACKGROUND, 3, 0);
  CSTGBackGroundBase* stage = StageBackground();
  ASSERT_NE(stage, nullptr);
  const float bombs = p->m_bombs;
  CSTGSpellScriptKW* spell = Bomb();
  ASSERT_NE(spell, nullptr);
  // The stage background takes its own step under a spell background; the other keeps it.
  EXPECT_EQ(spell_background->m_fadeStep, -0.1f);
  EXPECT_FLOAT_EQ(spell_background->m_fade2, 0.1f + 1.0f / 60.0f);  // and its first Work
  for (int i = 0; i < 5; ++i) {
    Frame();
    Frame({kBomb});
  }
  EXPECT_EQ(Spell(), spell);
  EXPECT_EQ(p->m_bombs, bombs - 1.0f);
  Frames(10);
  EXPECT_EQ(Spell(), nullptr);
  EXPECT_EQ(spell_background->m_fadeStep, 0.1f);
  // Without the spell background the stage background's step is the card's.
  g_pTaskManager->DeleteTask(TASK_SPELL_BACKGROUND);
  Frames(2);
  ASSERT_NE(Bomb(), nullptr);
  EXPECT_EQ(stage->m_fadeStep, -0.1f);
}

}  // namespace

// A spell card's error ends only the card, in its next Work; a player script's error ends the
// play in the player's next Work, wherever it stopped. The frames count from the play's start;
// the bomb key goes down in the second.
TEST_F(SpellCard, ThePlayersAndTheCardsErrorsEndWhatTheirRulesSay) {
  const std::string f = "erase([1], 0.5);";
  const std::string hit = "@MainLoop { SetIntersectionCircle(GetPlayerX, GetPlayerY, 2); }";
  struct Case {
    const char* name;
    ScriptHost host;
    ScriptPlace place;
    std::string main;   // the events of the player's main block
    std::string spell;  // the card's block, or empty
    ErrorEnd want;
  } cases[] = {
      {"card top", ScriptHost::kKwSpell, ScriptPlace::kTop, "",
       "script_spell Bad { " + f + " @MainLoop { } }", ErrorEnd::kObjectNextWork},
      {"card Initialize", ScriptHost::kKwSpell, ScriptPlace::kInitialize, "",
       "script_spell Bad { @Initialize { " + f + " } @MainLoop { } }", ErrorEnd::kObjectNextWork},
      {"card loop", ScriptHost::kKwSpell, ScriptPlace::kLoop, "",
       "script_spell Bad { @MainLoop { " + f + " } }", ErrorEnd::kObjectNextWork},
      {"player SpellCard", ScriptHost::kKwPlayer, ScriptPlace::kOwnEvent,
       hit + " @SpellCard { " + f + " }", "", ErrorEnd::kPlayNextWork},
      {"player loop", ScriptHost::kKwPlayer, ScriptPlace::kLoop, "@MainLoop { " + f + " }", "",
       ErrorEnd::kPlayNextWork},
      {"player draw", ScriptHost::kKwPlayer, ScriptPlace::kDraw, hit + " @DrawLoop { " + f + " }",
       "", ErrorEnd::kPlayNextWork},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ScriptErrorAt(c.host, c.place), c.want);
    EXPECT_EQ(ScriptErrorRowOf(c.host).shows, ErrorShows::kHostBox);
    Boxes();
    if (c.spell.empty()) {
      app.Write("player/t/t.txt",
                cp932::FromUtf8("#Quillvane[Player]\nscript_player_main {\n" + c.main + "\n}\n"));
      PlayerInfoRecord r;
      r.playerKind = -1;
      r.scriptPath = "player\\t\\t.txt";
      ASSERT_NE(Start(r), nullptr);
    } else {
      ASSERT_NE(StartPlayer("UseSpellCard(\"Bad\", 0);", c.spell), nullptr);
    }
    int boxed = 0, ended = 0;
    bool card_seen = false;
    for (int frame = 1; frame <= 4 && ended == 0; ++frame) {
      if (frame == 2) {
        Frame({kBomb});
      } else {
        Frame();
      }
      const bool play_runs = tasks->GetTask(TASK_STG_SYSTEM) != nullptr;
      if (play_runs) tasks->Render();
      const bool card = g_pSTGTaskEffect != nullptr && Spell() != nullptr;
      card_seen = card_seen || card;
      if (boxed == 0 && !plat::RecordedDialogs().empty()) boxed = frame;
      const bool gone = c.want == ErrorEnd::kPlayNextWork ? !play_runs : boxed != 0 && !card;
      if (gone && frame > boxed) ended = frame;
    }
    ASSERT_NE(boxed, 0);
    EXPECT_EQ(ended, boxed + 1);  // the next Work
    EXPECT_EQ(Boxes().size(), 1u);
    if (c.want == ErrorEnd::kObjectNextWork) {
      // A card whose top level fails may be gone before the frame ends.
      EXPECT_TRUE(card_seen || c.place == ScriptPlace::kTop);
      EXPECT_NE(tasks->GetTask(TASK_STG_SYSTEM), nullptr);
      g_pSystem->EndScene(1);
    }
  }
}
