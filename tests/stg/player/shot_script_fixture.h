// What the shot-script tests stand on: the shot tests' world with drawing (a recording device
// and a white "img\Shot.png"), an enemy manager (a shot script's "Finalize" runs only while
// one exists), recorded boxes, and shot scripts made from KW blocks compiled with the shot
// kind's table and entered in the play's compiled-script cache.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/host/builtin_table.h"
#include "stg/player/shot_fixture.h"
#include "stg/player/shot_script_kw.h"
#include "stg/world/stg_task_enemy.h"

namespace shot_test {

class ShotScriptTest : public ShotDrawTest {
 protected:
  static constexpr const char* kFile = "C:\\game\\script\\shots.txt";

  void SetUp() override {
    ShotDrawTest::SetUp();
    enemy_manager = std::make_unique<CSTGTaskEnemy>();
  }
  void TearDown() override {
    shots->DeleteAllShots();
    enemy_manager.reset();
    ShotDrawTest::TearDown();
    plat::ClearRecordedDialogs();
  }

  // Enters a block (UTF-8 text) of the test's file in the cache.
  void AddBlock(const std::string& name, const std::string& utf8_body,
                int32_t kind = ScriptBlock::kShot) {
    ScriptBlock b;
    b.kind = kind;
    b.text = std::make_shared<const std::string>(cp932::FromUtf8(utf8_body));
    b.lineOffset = 10;
    if (kind != ScriptBlock::kEvent) {
      b.engine = CompileForKind(kind == ScriptBlock::kShot ? STGScriptKind::kShot
                                                           : STGScriptKind::kEnemy,
                                &play.m_scriptTypeManager, *b.text);
    }
    play.m_compiledScripts[kFile][name] = b;
  }
  ShotScriptRequest Request(const std::string& name, float x, float y, float speed, float angle,
                            int32_t delay = 0) {
    const ScriptBlock& b = play.m_compiledScripts[kFile][name];
    ShotScriptRequest q;
    q.scriptPath = kFile;
    q.cacheKey = kFile;
    q.hostText = b.text;
    q.source = b.text;
    q.engine = b.engine;
    q.lineOffset = b.lineOffset;
    q.x = x, q.y = y, q.speed = speed, q.angle = angle, q.delay = delay;
    return q;
  }
  // A registered shot script of a block given by its body.
  CSTGShotScriptKW* Make(const std::string& utf8_body, float x = 100, float y = 100,
                         float speed = 0, float angle = 0, int32_t delay = 0) {
    const std::string name = "s" + std::to_string(counter++);
    AddBlock(name, utf8_body);
    auto* s = new CSTGShotScriptKW(Request(name, x, y, speed, angle, delay));
    shots->RegisterShot(s, kOwnerEnemy, 7);
    return s;
  }
  double Data(const std::string& key) const {
    const kw::value* v = play.m_commonData.GetDefaultArea().FindValue(cp932::FromUtf8(key));
    return v != nullptr ? v->as_real() : std::nan("");
  }
  // The boxes since the last call, as UTF-8 texts.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const plat::DialogRecord& r : plat::RecordedDialogs()) out.push_back(cp932::ToUtf8(r.text));
    plat::ClearRecordedDialogs();
    return out;
  }
  bool Alive(int32_t id) const { return shots->GetShot(id) != nullptr; }

  std::unique_ptr<CSTGTaskEnemy> enemy_manager;
  int counter = 0;
};

}  // namespace shot_test
