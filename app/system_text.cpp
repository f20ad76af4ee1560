#include "app/system_text.h"

// The text service is not part of the program yet: until it is, the system task's texts are
// left out and no digit textures are made.

void SetSystemTextColors(int, int, int, int, int, int, int) {}

void DrawSystemText(const std::string&, int, int, int, uint32_t, int, int, int, int) {}

CTextureData* CreateSystemTextTexture(const std::string&, int, int, int, int, int) {
  return nullptr;
}
