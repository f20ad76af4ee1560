// The tool's log: the program's folder + its name + ".log", the top logger from its creation
// (first thing at start-up) to its deletion (last thing at the end).
#pragma once

#include "tools/nexo/application.h"
#include "tools/nexo/logger.h"

class ELogger : public nexo::Singleton<ELogger>, public nexo::FileLogger {
 public:
  ELogger() {
    SetTop(this);
    Initialize(true);
  }
};
