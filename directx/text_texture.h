// The text service: renders code page 932 text, white or in a vertical two-colour gradient per
// line, with hard edges, into A4R4G4B4 textures; draws a text at once or hands its texture to
// the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/txt.h"

class CDirectGraphics;
class CTextureData;

class CTextTexture {
 public:
  // No text bitmap is wider or taller than this: a long script text at a large size would
  // otherwise ask for gigabytes. Such a text, like one whose texture the device refuses in both
  // formats, is drawn as nothing (its content size is 0 x 0).
  static constexpr int kMaxBitmapSide = 4096;

  explicit CTextTexture(CDirectGraphics* graphics);
  ~CTextTexture();
  CTextTexture(const CTextTexture&) = delete;
  CTextTexture& operator=(const CTextTexture&) = delete;

  // Kept for every later text. Gradient 0: white; otherwise each text line runs from the top
  // colour in its first row toward the bottom colour. Returns the last argument.
  int SetColors(int gradient, int bottom_red, int bottom_green, int bottom_blue, int top_red,
                int top_green, int top_blue);
  // What SetColors keeps: the gradient flag, then the bottom and top colours (red, green, blue).
  void GetColors(int32_t* gradient, int32_t bottom[3], int32_t top[3]) const {
    *gradient = m_gradient;
    for (int i = 0; i < 3; ++i) bottom[i] = m_bottom[i], top[i] = m_top[i];
  }
  // Renders the text and draws it at once with its top-left corner at (x, y), at its own size,
  // in the vertex colour (0xAARRGGBB), then frees its texture.
  void DrawText(const std::string& text, int32_t x, int32_t y, int32_t size, uint32_t color,
                int face, int weight, int italic, int underline);
  // The rendered text as a texture without a name; the caller owns it (usually handing it to
  // CTextureList::AddTexture). Its width and height are powers of two strictly greater than
  // the text's extent, which is its content size. Never null.
  //   size: the font height in pixels (above 0 the line height; below 0 the character height;
  //         0 the default);
  //   face: 0 the mincho face, any other value the gothic face;
  //   weight: 1 bold, 0 normal, anything else the face's own weight;
  //   italic, underline: on when their low byte is not 0.
  CTextureData* CreateTexture(const std::string& text, int32_t size, int face, int weight,
                              int italic, int underline);
  // The same with the text wrapped to lines of at most right - left pixels; its content width
  // is that width and its content height the lines' height.
  CTextureData* CreateTextureWrapped(const std::string& text, int32_t left, int32_t top,
                                     int32_t right, int32_t bottom, int32_t size, int face,
                                     int weight, int italic, int underline);

  // Where the fonts come from (the system fonts unless a test gives its double).
  void SetFontSource(txt::FontSource* fonts);

  int32_t GetLineHeight() const { return m_lineHeight; }
  int32_t GetBitmapWidth() const { return m_bitmapWidth; }
  int32_t GetBitmapHeight() const { return m_bitmapHeight; }
  int32_t GetX() const { return m_x; }
  int32_t GetY() const { return m_y; }
  const std::string& GetText() const { return m_text; }

  // The smallest power of two strictly greater than the value (0 and below give 2).
  static int32_t BitmapSide(int32_t value);
  // The lfWeight of a weight argument: 1 bold (700), 0 normal (400), anything else 0.
  static int32_t FontWeight(int weight);

 private:
  // What a font is made from, field for field as the text service has always filled it.
  struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t charSet = 0;
    std::string faceName;
  };

  void PrepareSurface();
  void CreateTextFont(int32_t size, int face, int weight, int italic, int underline);
  void MeasureText();
  void MeasureWrappedText();
  void CreateBitmap();
  void RenderText();
  void RenderWrappedText();
  void CopyToTexture();
  void LoadBitmapImage();
  std::string Utf8(const std::string& cp932) const;
  int MeasureLine(const std::string& cp932) const;

  int32_t m_x = 0, m_y = 0;
  int32_t m_wrapLeft = 0, m_wrapTop = 0, m_wrapRight = 0, m_wrapBottom = 0;
  std::string m_text;
  CDirectGraphics* m_pGraphics;
  txt::Coverage m_bitmap;
  const txt::Font* m_font = nullptr;
  LogFont m_logFont;
  CTextureData* m_pTexture = nullptr;
  bool m_textureCreated = false;
  // The text is too large for a bitmap and is drawn as nothing.
  bool m_blank = false;
  int32_t m_bitmapWidth = 0, m_bitmapHeight = 0;
  int32_t m_contentWidth = 0, m_contentHeight = 0;
  int32_t m_gradient = 0;
  int32_t m_bottom[3] = {0, 0, 0};
  int32_t m_top[3] = {0, 0, 0};
  int32_t m_lineHeight = 0;
  std::vector<std::string> m_wrappedLines;
  txt::FontSource* m_pFonts;
};

// The application's text service while it exists.
extern CTextTexture* g_pTextTexture;
