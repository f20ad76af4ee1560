// The title screen: task 4 (work and draw priority 3), the first screen and the one every way
// back to the title returns to. Seven items: the five flat script lists, the folder view and
// Quit. A choice shows "Now Loading" for three frames drawn into "BACK2", then the list replaces
// the title under a fade-out of that picture.
#pragma once

#include <cstdint>

#include "stg/host/menu_base.h"

class CTitle : public CMenuBase {
 public:
  static constexpr int kRows = 7;
  static constexpr int kQuitRow = 6;

  // The items, the background image, and the cursor on the row last used (when the system task
  // exists).
  CTitle();
  // Deletes the background image and remembers the cursor row.
  ~CTitle() override;

  void Work() override;
  void Render() override;

  // 0 while choosing; after a choice the frames since it, from 1.
  int32_t m_choiceState = 0;
  int32_t m_chosenRow = 0;

 protected:
  void LeavePlay() override;

 private:
  // Whether this title loaded the background image (and so deletes it).
  bool m_ownsImage = false;
};

// Makes the list a title row opens (rows 0 to 5) and adds it as task 6; the folder view opens on
// the saved folder with its saved cursor. False for any other row.
bool OpenTitleList(int32_t row);
