#include "base/config.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/config_midi_port.h"
#include "base/error_log.h"
#include "base/record_file.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kNoConfig = "config.datが見つかりません。デフォルト設定で初期化します。";
}  // namespace texts

constexpr const char* kConfigFileName = "config.dat";
constexpr const char* kDeviceTag = "CONFIG_v004";
constexpr const char* kKeyTag = "KEY002";
constexpr const char* kOptionTag = "OPTION001";

// The key defaults, K0 to K8.
constexpr int32_t kDefaultKeys[9] = {5, 7, 6, 8, 5, 7, 500, 9, kPadEntryNone};
// K6 is the stick threshold; the others are pad entries.
constexpr int kThresholdIndex = 6;

// A record is taken when it holds the whole structure and its leading NUL-terminated string is
// the tag; the bytes past the structure are ignored.
bool TakeRecord(const std::vector<uint8_t>& record, const char* tag, void* out, size_t size) {
  size_t tag_length = std::strlen(tag);
  if (record.size() < size || record.size() <= tag_length) return false;
  if (std::memcmp(record.data(), tag, tag_length) != 0 || record[tag_length] != 0) return false;
  std::memcpy(out, record.data(), size);
  return true;
}

void SetTag(char (&field)[16], const char* tag) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, tag, sizeof field - 1);
}

}  // namespace

ConfigBlock& AppConfig() {
  static ConfigBlock block{};
  return block;
}

void ReadDeviceConfig() {
  ConfigBlock block{};
  block.colorDepth = 16;
  block.startWindow = 1;
  ConfigRecordFile file;
  if (file.Load(plat::AppDirectory() + kConfigFileName)) {
    if (!TakeRecord(file.GetRecord("Device"), kDeviceTag, &block, sizeof block)) {
      block = ConfigBlock{};
      block.drawInterval = 0;
      block.colorDepth = 16;
      block.windowMode = 0;
      block.midiPort = 0;
      block.startWindow = 1;
      SetTag(block.tag, kDeviceTag);
      LogLine(cp932::Lit(texts::kNoConfig));
    }
  } else {
    LogLine(cp932::Lit(texts::kNoConfig));
  }
  AppMidiPortGuid() = ChooseMidiPort(block.midiPort);
  AppConfig() = block;
}

KeyConfigRecord DefaultKeyConfig() {
  KeyConfigRecord key{};
  SetTag(key.tag, kKeyTag);
  for (int i = 0; i < 9; ++i) key.k[i] = kDefaultKeys[i];
  return key;
}

KeyConfigRecord ReadKeyConfig() {
  KeyConfigRecord key = DefaultKeyConfig();
  ConfigRecordFile file;
  if (file.Load(plat::AppDirectory() + kConfigFileName)) {
    TakeRecord(file.GetRecord("Key"), kKeyTag, &key, sizeof key);
  }
  for (int i = 0; i < 9; ++i) {
    if (i == kThresholdIndex) continue;
    if (key.k[i] < 0 || key.k[i] >= kKeyPadEntryLimit) key.k[i] = kPadEntryNone;
  }
  return key;
}

OptionRecord ReadOptionConfig() {
  OptionRecord option{};
  ConfigRecordFile file;
  if (file.Load(plat::AppDirectory() + kConfigFileName)) {
    TakeRecord(file.GetRecord("Option"), kOptionTag, &option, sizeof option);
  }
  return option;
}
