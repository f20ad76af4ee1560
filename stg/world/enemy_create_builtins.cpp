// The enemy built-ins that make child enemies: from a script_enemy block of the calling enemy's
// file, and from another file. A child joins its creator's master, so that every enemy of a
// family is a direct child of one master.
#include "base/text_util.h"
#include "platform/app_dir.h"
#include "stg/host/builtin_table.h"
#include "stg/world/enemy_builtin_support.h"
#include "stg/world/enemy_texts.h"
#include "stg/world/stg_task_enemy.h"

namespace enemy_builtins {

EnemyCreateInfo PlacedEnemy(const value* a) {
  EnemyCreateInfo info;
  info.x = F(a[1]);
  info.y = F(a[2]);
  info.speed = F(a[3]);
  info.angle = F(a[4]);
  info.argument = a[5];
  return info;
}

CSTGEnemyScriptKW* NewBlockEnemy(CSTGScriptKWBase& caller, kw::script_machine* m,
                                 const ScriptBlockMap& blocks, const std::string& cache_key,
                                 const value* a) {
  const std::string name = Text(a[0]);
  auto it = blocks.find(name);
  if (it == blocks.end()) {
    caller.m_ended = 1;
    m->raise_error(FillText(enemy_texts::kUnknownEnemyBlock, {name}));
    return nullptr;
  }
  const ScriptBlock& block = it->second;
  if (block.kind != ScriptBlock::kEnemy) {
    caller.m_ended = 1;
    m->raise_error(FillText(enemy_texts::kNotEnemyBlock, {name}));
    return nullptr;
  }
  EnemyCreateInfo info = PlacedEnemy(a);
  info.scriptPath = caller.m_scriptPath;
  info.fileText = caller.m_text;
  info.blockText = block.text;
  info.engine = block.engine;
  info.lineOffset = block.lineOffset;
  auto* enemy = new CSTGEnemyScriptKW(info);
  enemy->m_sharedPath = cache_key;
  return enemy;
}

}  // namespace enemy_builtins

namespace {

using namespace enemy_builtins;

// The new enemy's id joins its master's children.
void JoinMaster(int32_t master_id, int32_t child_id) {
  if (g_pSTGTaskEnemy == nullptr) return;
  if (auto* master = dynamic_cast<CSTGEnemyScriptKW*>(g_pSTGTaskEnemy->GetEnemy(master_id))) {
    master->m_childIds.push_back(child_id);
  }
}

// (name, x, y, speed, angle, argument): the child's id, or -1 when the enemy manager is full.
value* CreateEnemyFromScript(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr || g_pSTGTaskEnemy == nullptr) return Void(r);
  // Kept: with the file not in the cache (a cleared cache) nothing happens.
  const ScriptBlockMap* blocks = e->CachedBlocks();
  if (blocks == nullptr) return Void(r);
  CSTGEnemyScriptKW* child = NewBlockEnemy(*e, m, *blocks, e->m_sharedPath, a);
  if (child == nullptr) return Void(r);
  child->m_masterId = e->m_masterId;
  const int32_t master_id = e->m_masterId;
  if (g_pSTGTaskEnemy->AddEnemy(child) == 0) {
    delete child;
    return Real(r, m, -1);
  }
  JoinMaster(master_id, child->m_taskId);
  return Real(r, m, child->m_taskId);
}

// (path, x, y, speed, angle, argument), the path below the application folder; no result.
value* CreateEnemyFromFile(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr || g_pSTGTaskEnemy == nullptr) return Void(r);
  EnemyCreateInfo info = PlacedEnemy(a);
  info.scriptPath = plat::AppDirectory() + kw::to_mbcs(a[0].as_string());
  auto* child = new CSTGEnemyScriptKW(info);
  child->m_masterId = e->m_masterId;
  const int32_t master_id = e->m_masterId;
  if (g_pSTGTaskEnemy->AddEnemy(child) == 0) {
    delete child;
    return Void(r);
  }
  JoinMaster(master_id, child->m_taskId);
  return Void(r);
}

const BuiltinBinding kRows[] = {
    {"CreateEnemyFromScript", 6, K("en"), &CreateEnemyFromScript},
    {"CreateEnemyFromFile", 6, K("en"), &CreateEnemyFromFile},
};

}  // namespace

extern const BuiltinBindingList kEnemyCreateBuiltins = QV_BINDING_LIST(kRows);
