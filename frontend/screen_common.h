// What the front-end screens share: the render-state numbers they pass, the text colourings,
// the menu background, the scene-change fade-out, the frame pacing reset and the archives a
// screen holds while it loads from them.
#pragma once

#include <cstdint>
#include <string>

// Render states as the graphics object numbers them.
constexpr int kBlendAlpha = 1;
constexpr int kFilterPoint = 5;
constexpr int kFilterLinear = 6;
// Images are loaded with opaque black transparent, in 32 bits.
constexpr uint32_t kImageColorKey = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kNoSecondColour = 0x00FFFFFFu;
// The font faces and weights of the text service.
constexpr int kGothic = 1;
constexpr int kBold = 1;
constexpr int kNormalWeight = 0;

// The system task's menu background, loaded for the whole run.
extern const char* const kMenuBackground;

// The text colouring of the text service: a gradient from the given bottom colour to a white
// top; MenuColouring is the menus' default (bottom 64, 64, 255).
void SetColouring(int bottom_red, int bottom_green, int bottom_blue);
void MenuColouring();

// A text drawn at once, white, gothic, bold unless said otherwise.
void DrawScreenText(const std::string& text, int x, int y, int size, int weight = kBold);

// "img\Menu01.png" over the whole screen as the script lists draw it (white at alpha 128).
void DrawMenuBackground();

// Both frame-rate controllers start afresh: no lateness piles up and no frame is skipped while
// a screen waits for the user.
void ResetPacing();

// The scene change: "BACK2" drawing off and a fade-out of the last picture over `frames`
// frames as the full-screen effect task.
void StartSceneFade(int frames);

// One hold on a registered archive (registrations are counted): given back when the hold ends,
// and only when the add took one, so a screen never takes away an archive that another owner
// registered.
class ArchiveHold {
 public:
  ArchiveHold() = default;
  explicit ArchiveHold(const std::string& name);
  ~ArchiveHold();
  ArchiveHold(const ArchiveHold&) = delete;
  ArchiveHold& operator=(const ArchiveHold&) = delete;
  ArchiveHold(ArchiveHold&& other) noexcept;
  ArchiveHold& operator=(ArchiveHold&& other) noexcept;
  void Release();

 private:
  std::string name_;
  bool held_ = false;
};
