#include "base/config.h"

ConfigBlock& AppConfig() {
  static ConfigBlock block{};
  return block;
}

void ReadDeviceConfig() {}

KeyConfigRecord ReadKeyConfig() { return KeyConfigRecord{}; }
