// The tool's application: the library's loop, whose idle turns sleep 10 ms.
#pragma once

#include <chrono>
#include <thread>

#include "tools/nexo/application.h"

class EApplication : public nexo::Singleton<EApplication>, public nexo::Application {
 public:
  bool _Loop() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
  }
};
