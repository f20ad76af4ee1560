// What the screens that interrupt a play share: the frozen picture of the play field, and the
// steps down of the play tasks' enable counters, kept so that exactly those are stepped up
// again (a task that did not exist when it was stopped is not started later, and one hidden
// twice is shown twice).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The picture of the play as it stood: a 1024 x 512 render target that the next frame is also
// drawn into.
class FrozenPicture {
 public:
  // Makes the target and asks for the next frame in it; nothing when the device refuses it.
  void Capture(const char* name);
  // The picture's (0, 0, 640, 480) as a sprite over the screen in an opaque grey of the level.
  void Draw(float dim) const;
  // Deletes the target when this picture made it.
  void Release();
  bool Exists() const;
  const std::string& Name() const { return m_name; }

 private:
  std::string m_name;
  bool m_made = false;
};

class TaskEnableSteps {
 public:
  // One step down of the work (Stop) or draw (Hide) counter of each task that exists.
  void Stop(std::initializer_list<int32_t> ids);
  void Hide(std::initializer_list<int32_t> ids);
  // The steps up of every step down taken, once each; the record is emptied.
  void RestartAll();
  void ShowAll();
  // Forgets the steps without undoing them (the tasks are gone).
  void Forget();

 private:
  std::vector<int32_t> m_stopped;
  std::vector<int32_t> m_hidden;
};

// The frame image around the play field is drawn again in the next frames.
void RedrawFrameSoon();
// The play's world removed: every effect, shot and enemy destroyed (for the managers that
// exist), then the tasks of the ids in this order, and with them every task that the leaving
// steps listed meanwhile, whatever its id. The play's pointer to its player is let go with the
// player's task: the play stays and keeps drawing its display, which reads the player.
void RemovePlayWorld(std::initializer_list<int32_t> ids);
// The replay question after a play that was not a replay (back to the lists when there is no
// question to ask).
void AskToSaveReplay();
