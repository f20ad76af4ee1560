// Shot-data definition files: the record of one user or player bullet graphic, the tables of
// 256 of them that the shot manager holds, and the reader that fills a table from a file's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "directx/sprite_quad.h"

struct ShotAnimationFrame {
  int32_t frames = 0;  // steps this frame shows
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct ShotDataEntry {
  // Blend modes of an entry.
  static constexpr int32_t kRenderAlpha = 1;
  static constexpr int32_t kRenderAdd = 2;

  int32_t id = 1;
  SourceRect rect;
  int32_t render = kRenderAlpha;
  int32_t delayRed = 128, delayGreen = 128, delayBlue = 128;
  int32_t alpha = 255;
  uint8_t animated = 0;
  std::vector<ShotAnimationFrame> animation;
  double angularVelocityMin = 0.0;
  double angularVelocityMax = 0.0;
};

// A table of shot data: exactly kShotDataEntries entries, indexed by id; entry 0 is never read.
using ShotDataTable = std::vector<ShotDataEntry>;
constexpr size_t kShotDataEntries = 256;
// Ids of entries a file can write and a graphic can name.
constexpr int32_t kShotDataFirstId = 1;
constexpr int32_t kShotDataLastId = 255;

// An id or alpha value clamped into 1..255.
inline int32_t ClampShotDataId(int32_t v) {
  return v < kShotDataFirstId ? kShotDataFirstId : (v > kShotDataLastId ? kShotDataLastId : v);
}

// True when the text holds either header ("#UserShotData" or "#PlayerShotData") anywhere.
bool HasShotDataHeader(const char* text, size_t size);

// Reads the definitions of a file's text into the table, entry by entry as each block closes.
// Returns true with the image path ("" without a ShotImage line, as the file writes it); false
// with the scanner's or reader's message (code page 932) when the text is broken, the entries
// stored before the error staying in the table.
bool ReadShotData(const char* text, size_t size, ShotDataTable* table, std::string* image,
                  std::string* error);
