/*
 * Takes a snapshot of a running play and prints it as one line, so two runs can be compared frame
 * by frame. TakePlayDigest reads the play's own counters and the global shot and enemy tasks,
 * either of which may be absent; taking a digest leaves both random generators where they were.
 */
#include "stg/play/replay_digest.h"

#include <utility>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/text_util.h"
#include "stg/play/stg_system.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_enemy.h"

namespace {

// Built on first use, so it exists whenever a reader is set or asked for.
std::function<bool(float&, float&)>& PlayerReader() {
  static std::function<bool(float&, float&)> reader;
  return reader;
}

uint32_t Peek(const MersenneTwister& generator) {
  MersenneTwister copy = generator;
  return copy.GenRand();
}

}  // namespace

void SetDigestPlayerReader(std::function<bool(float&, float&)> reader) {
  PlayerReader() = std::move(reader);
}

PlayDigest TakePlayDigest(const CSTGSystem& play) {
  PlayDigest d;
  d.frame = play.m_frameCount;
  d.score = play.m_score;
  d.graze = play.m_grazeCount;
  d.hasPlayer = PlayerReader() ? PlayerReader()(d.playerX, d.playerY)
                               : play.ReadPlayerPosition(d.playerX, d.playerY);
  // Zeroed whatever a failed reader left behind, so that two digests without a player compare
  // equal.
  if (!d.hasPlayer) d.playerX = d.playerY = 0.0f;
  d.shots = g_pSTGTaskShot != nullptr ? static_cast<int32_t>(g_pSTGTaskShot->CountShots()) : 0;
  const CSTGEnemyBase* boss = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  d.hasBoss = boss != nullptr;
  d.bossLife = boss != nullptr ? boss->m_life : 0.0;
  d.gameRandom = Peek(GameRandom());
  d.playRandom = Peek(play.m_playRandom);
  return d;
}

std::string FormatPlayDigest(const PlayDigest& d) {
  std::string line = FormatString("%d %lld %d ", d.frame, static_cast<long long>(d.score), d.graze);
  // Hexadecimal keeps every bit: 0.5 prints as 0x1p-1.
  line += d.hasPlayer ? FormatString("%a %a ", static_cast<double>(d.playerX),
                                     static_cast<double>(d.playerY))
                      : std::string("- - ");
  line += FormatString("%d ", d.shots);
  line += d.hasBoss ? FormatString("%a ", d.bossLife) : std::string("- ");
  line += FormatString("%08x %08x", d.gameRandom, d.playRandom);
  return line;
}
