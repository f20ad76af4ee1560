// The bundled dialogue scenes played end to end in a headless play of the sample stage: the
// stage script starts the meeting, the keys read it page by page, the choice decides, and the
// stage ends by the event's stage clear (second answer) or by the farewell scene (first answer).
#include <gtest/gtest.h>

#include <string>

#include "base/script_entry.h"
#include "directx/direct_input_keys.h"
#include "platform/dik_codes.h"
#include "stg/play/play_fixture.h"
#include "stg/play/play_start.h"
#include "stg/world/dialogue_event_kw.h"
#include "stg/support/source_files.h"

namespace {

using playtest::Log;

// A bundled script, by its path in the game's script folder.
std::string ReadSource(const std::string& relative) {
  return stg_test::ReadSourceFile("assets/game/script/" + relative);
}

class DialogueSample : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    AddEngineVirtualKeys(*g_pDirectInput, DefaultKeyConfig());
    for (const char* f : {"frost/frost_stage.txt", "frost/frost_event.txt"}) {
      app.Write(std::string("script/") + f, ReadSource(f));
    }
  }
  CSTGSystem* Start() {
    ScriptEntry e;
    e.type = ScriptEntry::kStage;
    e.scriptVersion = 2;
    e.path = "script\\frost\\frost_stage.txt";
    e.title = "Frost";
    return StartPlay(e, PlayerInfoRecord{});
  }
  CSTGEventScriptKW* Event() {
    return dynamic_cast<CSTGEventScriptKW*>(tasks->GetTask(TASK_EVENT));
  }
  void Frame(std::initializer_list<uint8_t> down = {}) {
    for (uint8_t& k : keys->keys) k = 0;
    for (uint8_t k : down) keys->SetKey(k, true);
    g_pDirectInput->Update();
    tasks->Work();
    tasks->AfterFrame();
  }

  // Plays until the stage-clear screen is asked for (or `limit` frames): Z pushed every 20th
  // frame for the pages; in the choice, the answer's row is chosen and taken by the shot key.
  // What the scenes showed is noted on the way.
  struct Seen {
    int frames = 0;
    int events = 0;            // distinct events that ran
    bool portraitsFront = false;
    bool plateShown = false;
    bool menuShown = false;
    std::vector<std::string> lines;  // first kept lines of each page, in order
  };
  Seen PlayTo(int answer, int limit = 4000) {
    Seen seen;
    const std::string* last_block = nullptr;
    for (int f = 1; f <= limit && tasks->GetTask(TASK_STAGE_CLEAR) == nullptr; ++f) {
      CSTGEventScriptKW* e = Event();
      // (One event can follow another in the same frame, at the same address: known by its block.)
      if (e != nullptr && e->m_source.get() != last_block) {
        last_block = e->m_source.get();
        ++seen.events;
      }
      std::initializer_list<uint8_t> none = {};
      bool z = f % 20 == 0, down = false;
      if (e != nullptr && e->m_menu != nullptr) {
        seen.menuShown = true;
        z = e->m_menu->m_counter > 40 && e->m_menu->m_cursorRow == answer - 1 && f % 2 == 0;
        down = answer == 2 && e->m_menu->m_cursorRow == 0 && e->m_menu->m_counter == 5;
      }
      if (z) {
        Frame({inp::dik::kZ});
      } else if (down) {
        Frame({inp::dik::kDown});
      } else {
        Frame(none);
      }
      e = Event();
      if (e != nullptr) {
        if (e->m_left != nullptr && e->m_right != nullptr && e->m_left->m_state == 2) {
          seen.portraitsFront = true;
        }
        if (e->m_leftName != nullptr && e->m_leftName->m_alpha == 255) seen.plateShown = true;
        if (!e->m_line1.text.empty() &&
            (seen.lines.empty() || seen.lines.back() != e->m_line1.text)) {
          seen.lines.push_back(e->m_line1.text);
        }
      }
      seen.frames = f;
    }
    return seen;
  }
};

TEST_F(DialogueSample, TheSecondAnswerEndsTheStageFromTheScene) {
  ASSERT_NE(Start(), nullptr);
  EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  const Seen seen = PlayTo(2);
  EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  ASSERT_NE(tasks->GetTask(TASK_STAGE_CLEAR), nullptr) << "after " << seen.frames << " frames";
  EXPECT_EQ(seen.events, 1);
  EXPECT_TRUE(seen.portraitsFront);
  EXPECT_TRUE(seen.plateShown);
  EXPECT_TRUE(seen.menuShown);
  ASSERT_GE(seen.lines.size(), 4u);
  EXPECT_EQ(seen.lines[0], "The snow has not stopped for a week.");
  EXPECT_EQ(seen.lines.back(), "A wise choice. The road down is clear.");
  ASSERT_NE(Event(), nullptr);
  EXPECT_EQ(Event()->m_choice, 2);
  // Frozen with the play: the stage's tasks stopped, the event's too.
  EXPECT_EQ(Event()->m_workEnable, 0);
  EXPECT_EQ(tasks->GetTask(TASK_STAGE_SCRIPT)->m_workEnable, 0);
}

TEST_F(DialogueSample, TheFirstAnswerLeadsToTheFarewellWhichClearsTheStage) {
  ASSERT_NE(Start(), nullptr);
  const Seen seen = PlayTo(1);
  EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  ASSERT_NE(tasks->GetTask(TASK_STAGE_CLEAR), nullptr) << "after " << seen.frames << " frames";
  EXPECT_EQ(seen.events, 2);
  ASSERT_FALSE(seen.lines.empty());
  EXPECT_EQ(seen.lines.back(), "Enough! I will let the spring in.");
}

}  // namespace
