#include "stg/world/stg_object_base.h"

#include <cmath>

#include "base/task_id.h"
#include "base/task_lookup.h"
#include "base/task_manager.h"

CSTGObjectBase* FindPlayerObject() { return FindTaskAs<CSTGObjectBase, TASK_PLAYER>(); }

double CSTGObjectBase::ComputeAngleToPlayer() const {
  const CSTGObjectBase* player = FindPlayerObject();
  if (player == nullptr) return 90.0;
  return AngleToPlayerFrom(m_x, m_y, player->m_x, player->m_y);
}

double AngleToPlayerFrom(float x, float y, float player_x, float player_y) {
  // Kept: extended precision from the float positions, and degrees through 180 and then 1 / 3.14
  // (not 180 / pi): scripts and replays see exactly these angles.
  long double a = std::atan2(static_cast<long double>(player_y) - static_cast<long double>(y),
                             static_cast<long double>(player_x) - static_cast<long double>(x));
  long double deg = a * 180.0L * static_cast<long double>(1.0 / 3.14);
  if (deg >= 360.0L) deg -= 360.0L;
  if (deg < 0.0L) deg += 360.0L;
  return static_cast<double>(deg);
}
