// The shot manager's six sprite batches, in the order its Render draws them: the additive ones
// first, so every additive sprite lies under every alpha-blended one.
#pragma once

enum ShotBatch : int {
  kBatchPlayerAdd = 0,
  kBatchBuiltInAdd = 1,
  kBatchUserAdd = 2,
  kBatchPlayerAlpha = 3,
  kBatchBuiltInAlpha = 4,
  kBatchUserAlpha = 5,
  kShotBatchCount = 6,
};

