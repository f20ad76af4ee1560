/*
 * Turns key script text into a list of held keys and plays it back as keyboard state.
 * ParseKeyScript fills the list, CreateScriptedInputSystem takes it over, and each keyboard made
 * gets its own copy and its own frame count from 0, which advances only with that keyboard's
 * GetState.
 */
#include "platform/input_scripted.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace inp {
namespace {

class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}
  void GetState(uint8_t state[kKeyCodeCount]) override {
    std::memset(state, 0, kKeyCodeCount);
    for (const ScriptedKey& k : keys_) {
      // Both ends are inclusive: frames 2 to 4 hold the key for three readings, the third to the
      // fifth.
      if (k.first_frame <= frame_ && frame_ <= k.last_frame) state[k.code] = kKeyDownBit;
    }
    ++frame_;
  }

 private:
  std::vector<ScriptedKey> keys_;
  int64_t frame_ = 0;
};

class StillMouse final : public Mouse {
 public:
  void GetState(MouseState& state) override { state = MouseState{}; }
};

class ScriptedInputSystem final : public InputSystem {
 public:
  explicit ScriptedInputSystem(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}
  std::unique_ptr<Keyboard> CreateKeyboard() override {
    return std::make_unique<ScriptedKeyboard>(keys_);
  }
  std::unique_ptr<Mouse> CreateMouse() override { return std::make_unique<StillMouse>(); }
  int PadDeviceCount() override { return 0; }
  std::unique_ptr<Pad> CreatePad(int) override { return nullptr; }
  void UpdatePads() override {}

 private:
  std::vector<ScriptedKey> keys_;
};

// A whole decimal or 0x hexadecimal number in [0, limit].
bool ReadNumber(const std::string& word, int64_t limit, int64_t& out) {
  if (word.empty()) return false;
  // A bare 0x is too short to count as hexadecimal, so it is read as decimal, stops at the x and
  // is refused.
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  const long long v = std::strtoll(word.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (errno != 0 || end == nullptr || *end != '\0' || v < 0 || v > limit) return false;
  out = v;
  return true;
}

}  // namespace

bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string first, last, code, rest;
    if (!(words >> first) || first[0] == '#') continue;
    int64_t f = 0, l = 0, c = 0;
    // A fourth word refuses the line. The limit on the code keeps GetState's write inside the
    // state array.
    if (!(words >> last >> code) || (words >> rest) || !ReadNumber(first, INT64_MAX / 2, f) ||
        !ReadNumber(last, INT64_MAX / 2, l) || !ReadNumber(code, kKeyCodeCount - 1, c) || l < f) {
      error = "line " + std::to_string(number);
      return false;
    }
    // Entries are appended, so keys from before the call, and from good lines ahead of a bad one,
    // stay in the list.
    keys.push_back({f, l, static_cast<uint8_t>(c)});
  }
  return true;
}

std::unique_ptr<InputSystem> CreateScriptedInputSystem(std::vector<ScriptedKey> keys) {
  return std::make_unique<ScriptedInputSystem>(std::move(keys));
}

}  // namespace inp
