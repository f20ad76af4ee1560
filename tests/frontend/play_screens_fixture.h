// A play for the screens that interrupt one: the stage-play object and a task under each id of
// the play that the screens stop, hide and remove, and a stage script on demand.
#pragma once

#include "screen_fixture.h"
#include "stg/play/stage_script_kw.h"
#include "stg/play/stg_system.h"

// The tasks of a play the screens stop, hide and remove.
constexpr int32_t kPlayTasks[] = {TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND, TASK_STAGE_TOP,
                                  TASK_STAGE_BOTTOM,     TASK_PLAYER,           TASK_ENEMY,
                                  TASK_SHOT,             TASK_HIT,              TASK_EFFECT,
                                  TASK_EVENT,            TASK_ITEM,             TASK_SCREEN_EFFECT};

class PlayTask : public CTaskWorkSpace {};

class PlayScreensFixture : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    play = new CSTGSystem;
    tasks->AddTask(play, TASK_STG_SYSTEM, 0, 7);
    for (int32_t id : kPlayTasks) tasks->AddTask(MakePlayTask(id), id, 3, 3);
    tasks->makers[TASK_REPLAY_SAVE] = {3, 3, [] { return new PlayTask; }};
  }
  // The task of the play under that id.
  virtual CTaskWorkSpace* MakePlayTask(int32_t) { return new PlayTask; }

  CSTGStageScriptKW* AddStageScript(uint8_t clear_effect) {
    auto* stage = new CSTGStageScriptKW("script\\none.txt");
    stage->m_clearFrameEffect = clear_effect;
    tasks->AddTask(stage, TASK_STAGE_SCRIPT, 4, 8);
    // As a clearing stage script leaves itself: stopped (this one, without a file, would end
    // the play at its next Work).
    tasks->SetWorkEnable(TASK_STAGE_SCRIPT, 0);
    plat::ClearRecordedDialogs();
    return stage;
  }

  CSTGSystem* play = nullptr;  // owned by the task manager
};
