// Where the enemy's Event built-in meets the event task (task 1012): the event module registers
// how an event is started from an enemy's event block and how its step is read. Without a
// registration (no event class in this build) an event never starts and GetEventStep gives
// the empty result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct EnemyEventRequest {
  std::string scriptPath;
  std::shared_ptr<const std::string> fileText;
  std::shared_ptr<const std::string> blockText;
  int32_t lineOffset = 0;
};

struct EnemyEventHooks {
  // Makes the KW event and adds it as task 1012 (work priority 0, draw priority 6); true when
  // it was added.
  bool (*start)(const EnemyEventRequest& request) = nullptr;
  // The step of the running event of that kind (1 the older language's, 2 KW); false when
  // there is none.
  bool (*step)(int32_t kind, double* step) = nullptr;
};
void SetEnemyEventHooks(const EnemyEventHooks& hooks);
const EnemyEventHooks& GetEnemyEventHooks();
