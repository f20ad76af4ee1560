// The library's application object with its message loop and its handling of exceptions at
// start-up, in the loop and at shut-down; the single-instance holder nexo::Singleton; and the
// constants the library and the tool define at start-up.
#pragma once

#include <string>

namespace nexo {

constexpr const char* kToolTitle = "Stowbox zt5";
constexpr const char* kSettingsFileName = "env.dat";

// Where the loop's messages come from. The program's pump is the widget layer's; tests give
// their own.
class MessagePump {
 public:
  virtual ~MessagePump() = default;
  // A message waits (without taking it).
  virtual bool HasMessage() = 0;
  // Takes the next message and dispatches it; false when it was the quit message.
  virtual bool GetAndDispatch() = 0;
  // One idle turn's sleep (10 ms).
  virtual void Sleep();
};

class Application {
 public:
  Application();
  virtual bool _Initialize() { return true; }
  // One idle turn; false ends the loop.
  virtual bool _Loop() { return true; }
  virtual bool _Finalize() { return true; }
  // Clears the library's instance pointer when this is the instance.
  virtual ~Application();
  // False at once when Initialize did not succeed; otherwise start-up, the loop and shut-down,
  // each once, and true, also when start-up failed. Failures are only logged.
  virtual bool Run();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // False, changing nothing, when an instance is registered already; otherwise registers this
  // object and sets the running and active flags.
  bool Initialize();
  static Application* GetInstance();

  // The pump the loop uses (not owned); null: the widget layer's.
  void SetPump(MessagePump* pump) { pump_ = pump; }
  bool IsRunning() const { return running_; }
  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }

 private:
  bool running_ = false;
  bool active_ = false;
  void* module_ = nullptr;  // the program's instance handle; nothing here needs one
  MessagePump* pump_ = nullptr;
};

// One instance at most of T, created on demand and deleted by the program.
template <typename T>
class Singleton {
 public:
  virtual ~Singleton() = default;
  // The existing instance, or a new one.
  static T* CreateInstance() {
    if (instance_ == nullptr) instance_ = new T;
    return instance_;
  }
  static T* GetInstance() { return instance_; }
  static void DeleteInstance() {
    T* p = instance_;
    instance_ = nullptr;
    delete p;
  }

 private:
  static inline T* instance_ = nullptr;
};

}  // namespace nexo
