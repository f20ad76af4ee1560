/*
 * Hands out a keyboard, mouse and pads that read one shared state when asked, so a change to it
 * shows at the next GetState of devices already made. Each device holds a shared pointer, which
 * keeps the state alive after the system is gone. The failure flags matter only on creation.
 */
#include "platform/input_fake.h"

#include <cstring>

namespace inp {
namespace {

class FakeKeyboard final : public Keyboard {
 public:
  explicit FakeKeyboard(std::shared_ptr<FakeInputState> s) : s_(std::move(s)) {}
  void GetState(uint8_t state[kKeyCodeCount]) override {
    std::memcpy(state, s_->keys, kKeyCodeCount);
  }

 private:
  std::shared_ptr<FakeInputState> s_;
};

class FakeMouse final : public Mouse {
 public:
  explicit FakeMouse(std::shared_ptr<FakeInputState> s) : s_(std::move(s)) {}
  void GetState(MouseState& state) override { state = s_->mouse; }

 private:
  std::shared_ptr<FakeInputState> s_;
};

class FakePad final : public Pad {
 public:
  FakePad(std::shared_ptr<FakeInputState> s, int index) : s_(std::move(s)), index_(index) {}
  std::string InstanceName() const override { return Setup().name; }
  std::string ProductName() const override { return Setup().name; }
  // The range and dead zone values are ignored; the axis alone decides the result.
  bool SetRange(PadAxis axis, int32_t, int32_t) override { return Has(axis); }
  bool SetDeadZone(PadAxis axis, int32_t) override { return Has(axis); }
  void GetState(PadState& state) override { state = Setup().state; }

 private:
  // Looked up on each call, so edits to the list are seen; at() throws if the list has become too
  // short for this index.
  const FakeInputState::PadSetup& Setup() const { return s_->pads.at(index_); }
  bool Has(PadAxis axis) const { return static_cast<int>(axis) < Setup().axis_count; }

  std::shared_ptr<FakeInputState> s_;
  int index_;
};

}  // namespace

std::unique_ptr<Keyboard> FakeInputSystem::CreateKeyboard() {
  if (state_->keyboard_fails) return nullptr;
  return std::make_unique<FakeKeyboard>(state_);
}

std::unique_ptr<Mouse> FakeInputSystem::CreateMouse() {
  if (state_->mouse_fails) return nullptr;
  return std::make_unique<FakeMouse>(state_);
}

std::unique_ptr<Pad> FakeInputSystem::CreatePad(int device_index) {
  if (device_index < 0 || device_index >= PadDeviceCount()) return nullptr;
  // The range check above must come first, because operator[] does not check the index.
  if (!state_->pads[device_index].openable) return nullptr;
  return std::make_unique<FakePad>(state_, device_index);
}

}  // namespace inp
