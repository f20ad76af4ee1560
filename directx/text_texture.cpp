/*
 * Turns a code page 932 string into a texture that is drawn at once or handed to the caller. Plain
 * and wrapped texts share one sequence: reset the surface state, get the font, measure, make the
 * bitmap, render, copy to the texture. The steps pass their results through members, so they must
 * run in that order and for one text at a time. An oversized text becomes a blank bitmap, and when
 * the A4R4G4B4 texture cannot be created the text goes through a BMP image in memory. The colours
 * and the font source carry over from text to text.
 */
#include "directx/text_texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error_log.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/text_texture_wrap.h"
#include "directx/texture_data.h"
#include "platform/cp932.h"

CTextTexture* g_pTextTexture = nullptr;

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kFaceMincho = "標準明朝";
constexpr const char* kFaceGothic = "標準ゴシック";
constexpr const char* kNoFont = "フォントを開けません[%s](%s)";
constexpr const char* kTooLarge = "文字列が大きすぎるため描画しません[%d×%d]";
}  // namespace texts

// The character set every text font asks for.
constexpr uint8_t kShiftJisCharSet = 128;
constexpr int32_t kWeightNormal = 400;
constexpr int32_t kWeightBold = 700;
// The specular colour of DrawText's quad.
constexpr uint32_t kTextSpecular = 0x00FFFFFF;
// Opaque white in A4R4G4B4: the texel of every inked pixel without the gradient.
constexpr uint16_t kWhiteTexel = 0xFFFF;
// The fall-back image keys out black, so only the text stays.
constexpr uint32_t kFallbackColorKey = 0xFF000000;
// Inked pixels of the fall-back image, as GDI leaves white text in a 32-bit bitmap.
constexpr uint32_t kFallbackInk = 0x00FFFFFF;
// The two header sizes add up to 54, the offset at which LoadBitmapImage starts the pixels.
constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpInfoHeaderSize = 40;

// Low byte first, as the BMP format requires, whatever the byte order of the machine.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

}  // namespace

CTextTexture::CTextTexture(CDirectGraphics* graphics)
    : m_pGraphics(graphics), m_pFonts(&txt::SystemFonts()) {
  g_pTextTexture = this;
}

CTextTexture::~CTextTexture() {
  if (g_pTextTexture == this) g_pTextTexture = nullptr;
}

// Only the pointer is kept, so the source must outlive its use here; null goes back to the system
// fonts.
void CTextTexture::SetFontSource(txt::FontSource* fonts) {
  m_pFonts = fonts != nullptr ? fonts : &txt::SystemFonts();
}

// Values are stored unchecked; CopyToTexture clamps them after blending.
int CTextTexture::SetColors(int gradient, int bottom_red, int bottom_green, int bottom_blue,
                            int top_red, int top_green, int top_blue) {
  m_gradient = gradient;
  m_bottom[0] = bottom_red;
  m_bottom[1] = bottom_green;
  m_bottom[2] = bottom_blue;
  m_top[0] = top_red;
  m_top[1] = top_green;
  m_top[2] = top_blue;
  return top_blue;
}

// Counts how often the value halves before reaching 0, then shifts once more. 100 halves to 50,
// 25, 12, 6, 3, 1, six steps, giving 128; an exact power such as 128 takes seven and gives 256.
int32_t CTextTexture::BitmapSide(int32_t value) {
  int32_t halvings = 0;
  for (int32_t v = std::max(value, 0) / 2; v > 0; v /= 2) ++halvings;
  return int32_t{1} << (1 + halvings);
}

int32_t CTextTexture::FontWeight(int weight) {
  if (weight == 1) return kWeightBold;
  if (weight == 0) return kWeightNormal;
  return 0;
}

void CTextTexture::DrawText(const std::string& text, int32_t x, int32_t y, int32_t size,
                            uint32_t color, int face, int weight, int italic, int underline) {
  m_x = x;
  m_y = y;
  CTextureData* texture = CreateTexture(text, size, face, weight, italic, underline);
  // The content size, not the larger power-of-two texture size, sets both rectangles, so one texel
  // covers one pixel. It is 0 x 0 for a text that could not be rendered, which leaves an empty
  // quad.
  const int32_t w = texture->GetContentWidth();
  const int32_t h = texture->GetContentHeight();
  texture->DrawRect(0, 0, w, h, x, y, x + w, y + h, color, kTextSpecular);
  delete texture;
}

CTextureData* CTextTexture::CreateTexture(const std::string& text, int32_t size, int face,
                                          int weight, int italic, int underline) {
  PrepareSurface();
  m_text = text;
  CreateTextFont(size, face, weight, italic, underline);
  MeasureText();
  CreateBitmap();
  RenderText();
  CopyToTexture();
  CTextureData* texture = m_pTexture;
  // Ownership passes to the caller here; the member is cleared so that the service keeps no
  // pointer to a texture the caller may delete.
  m_pTexture = nullptr;
  return texture;
}

CTextureData* CTextTexture::CreateTextureWrapped(const std::string& text, int32_t left,
                                                 int32_t top, int32_t right, int32_t bottom,
                                                 int32_t size, int face, int weight,
                                                 int italic, int underline) {
  // Only right - left affects the result: the text starts at the bitmap's corner, and bottom does
  // not limit the number of lines.
  m_wrapLeft = left;
  m_wrapTop = top;
  m_wrapRight = right;
  m_wrapBottom = bottom;
  PrepareSurface();
  m_text = text;
  CreateTextFont(size, face, weight, italic, underline);
  MeasureWrappedText();
  CreateBitmap();
  RenderWrappedText();
  CopyToTexture();
  CTextureData* texture = m_pTexture;
  m_pTexture = nullptr;
  return texture;
}

void CTextTexture::PrepareSurface() {
  // Kept: the filter stays unfiltered for the draws after the text until someone sets it.
  gfx::Device* device = m_pGraphics != nullptr ? m_pGraphics->GetDevice() : nullptr;
  if (device != nullptr) {
    device->SetTextureStageState(0, gfx::kTssMinFilter, gfx::kTexfNone);
    device->SetTextureStageState(0, gfx::kTssMagFilter, gfx::kTexfNone);
  }
  // Clears what the previous text left behind, above all m_blank, which would otherwise suppress
  // this text too.
  m_bitmap = txt::Coverage();
  m_font = nullptr;
  m_wrappedLines.clear();
  m_pTexture = new CTextureData(m_pGraphics);
  m_textureCreated = false;
  m_blank = false;
}

void CTextTexture::CreateTextFont(int32_t size, int face, int weight, int italic,
                                  int underline) {
  m_logFont = LogFont{};
  m_logFont.height = size;
  m_logFont.weight = FontWeight(weight);
  // The cast keeps the low byte, so 256 counts as off.
  m_logFont.italic = static_cast<uint8_t>(italic);
  m_logFont.underline = static_cast<uint8_t>(underline);
  m_logFont.charSet = kShiftJisCharSet;
  m_logFont.faceName = cp932::Lit(face == 0 ? texts::kFaceMincho : texts::kFaceGothic);

  txt::FontSpec spec;
  spec.face = face == 0 ? txt::kFaceMincho : txt::kFaceGothic;
  spec.height = m_logFont.height;
  spec.weight = m_logFont.weight;
  spec.italic = m_logFont.italic != 0;
  spec.underline = m_logFont.underline != 0;
  std::string error;
  // Get returns a reference even when it reports an error, so the failure is logged and rendering
  // goes on with that font. The font is borrowed, not owned.
  m_font = &m_pFonts->Get(spec, &error);
  if (!error.empty()) {
    LogLine(FormatString(cp932::Lit(texts::kNoFont).c_str(), m_logFont.faceName.c_str(),
                         cp932::FromUtf8(error).c_str()));
  }
}

// Texts are held in code page 932, while the font takes UTF-8; measuring and drawing both convert
// here and so see the same string.
std::string CTextTexture::Utf8(const std::string& cp932) const { return cp932::ToUtf8(cp932); }

int CTextTexture::MeasureLine(const std::string& cp932) const {
  return m_font->Width(Utf8(cp932));
}

void CTextTexture::MeasureText() {
  m_contentWidth = MeasureLine(m_text);
  m_contentHeight = m_font->Height();
  m_lineHeight = m_contentHeight;
}

void CTextTexture::MeasureWrappedText() {
  // Measured with the same breaks as drawn: a word wider than the box also breaks when
  // measuring, so no line of it falls below the bitmap.
  const int32_t width = std::max(m_wrapRight - m_wrapLeft, 0);
  m_wrappedLines = WrapText(m_text, width, [this](const std::string& s) { return MeasureLine(s); });
  m_lineHeight = m_font->Height();
  // The product is formed in 64 bits and capped at INT32_MAX below, so a huge line count cannot
  // wrap to a small height and slip past the limit in CreateBitmap.
  const int64_t height = static_cast<int64_t>(m_wrappedLines.size()) * m_lineHeight;
  m_contentWidth = width;
  m_contentHeight = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
}

void CTextTexture::CreateBitmap() {
  // The limit itself is refused because BitmapSide goes strictly above its argument: 4095 gives a
  // side of 4096, but 4096 would give 8192.
  if (m_contentWidth >= kMaxBitmapSide || m_contentHeight >= kMaxBitmapSide) {
    LogLine(FormatString(cp932::Lit(texts::kTooLarge).c_str(), m_contentWidth, m_contentHeight));
    // With zero content both sides become 2, so a valid small texture still results. Clearing the
    // lines silences RenderWrappedText, and m_blank does the same for RenderText.
    m_contentWidth = m_contentHeight = 0;
    m_wrappedLines.clear();
    m_blank = true;
  }
  m_bitmapWidth = BitmapSide(m_contentWidth);
  m_bitmapHeight = BitmapSide(m_contentHeight);
  m_bitmap = txt::Coverage(m_bitmapWidth, m_bitmapHeight);
  m_textureCreated =
      m_pTexture->CreateTexture(m_bitmapWidth, m_bitmapHeight, gfx::kFmtA4R4G4B4) != 0;
}

void CTextTexture::RenderText() {
  if (!m_blank) m_font->Draw(Utf8(m_text), &m_bitmap, 0, 0);
}

void CTextTexture::RenderWrappedText() {
  for (size_t i = 0; i < m_wrappedLines.size(); ++i) {
    const int64_t y = static_cast<int64_t>(i) * m_lineHeight;
    // With a line height of 0 the content height is 0 too, and the loop ends before drawing
    // anything.
    if (y >= m_contentHeight) break;
    m_font->Draw(Utf8(m_wrappedLines[i]), &m_bitmap, 0, static_cast<int>(y));
  }
}

// Any nonzero coverage becomes a fully opaque texel and the rest stay 0, which is transparent;
// this gives the hard edges.
void CTextTexture::CopyToTexture() {
  if (!m_textureCreated) {
    LoadBitmapImage();
  } else {
    std::vector<uint16_t> texels(static_cast<size_t>(m_bitmapWidth) * m_bitmapHeight, 0);
    // A gradient divides by the line height, so with a height of 0 the texels are left
    // transparent.
    if (m_gradient == 0 || m_lineHeight > 0) {
      const int32_t rows = std::min(m_contentHeight, m_bitmapHeight);
      for (int32_t r = 0; r < rows; ++r) {
        uint16_t texel = kWhiteTexel;
        if (m_gradient != 0) {
          // The row within its own line, so the gradient restarts on each wrapped line. At line
          // height 20, row 25 gives 5; a channel going from 255 to 55 is then 255 - 200 * 5 / 20 =
          // 205. The last row gives 19 and 65, just short of the bottom colour.
          const int32_t m = r % m_lineHeight;
          int32_t c[3];
          for (int k = 0; k < 3; ++k) {
            c[k] = m_top[k] + (m_bottom[k] - m_top[k]) * m / m_lineHeight;
            // Script colours outside 0..255 would spill into the neighbouring channels.
            c[k] = std::clamp(c[k], 0, 255);
          }
          // Alpha is full and each channel keeps its upper four bits: (205, 128, 0) becomes
          // 0xFC80.
          texel = static_cast<uint16_t>(0xF000 | (c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
        }
        uint16_t* out = texels.data() + static_cast<size_t>(r) * m_bitmapWidth;
        for (int32_t col = 0; col < m_bitmapWidth; ++col) {
          if (m_bitmap.At(col, r) != 0) out[col] = texel;
        }
      }
    }
    m_pTexture->GetTexture()->Upload(texels.data());
  }
  // Set last because LoadBitmapImage may have reduced the content to 0 x 0.
  m_pTexture->SetContentSize(m_contentWidth, m_contentHeight);
}

void CTextTexture::LoadBitmapImage() {
  // The text as a 32-bit top-down BMP file in memory, loaded with black keyed out; the
  // gradient is not applied here.
  const uint32_t stride = static_cast<uint32_t>(m_bitmapWidth) * 4;
  // Sides are at most 4096, so this is at most 64 MiB and fits the header's 32-bit fields. Rows of
  // four-byte pixels need no padding.
  const uint32_t pixel_bytes = stride * static_cast<uint32_t>(m_bitmapHeight);
  const uint32_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  std::vector<uint8_t> file;
  file.reserve(offset + pixel_bytes);
  file.push_back('B');
  file.push_back('M');
  Put32(&file, offset + pixel_bytes);
  Put32(&file, 0);
  Put32(&file, offset);
  Put32(&file, kBmpInfoHeaderSize);
  Put32(&file, static_cast<uint32_t>(m_bitmapWidth));
  // A negative height marks the rows as top-down, matching the order in which the loop below
  // writes them.
  Put32(&file, static_cast<uint32_t>(-m_bitmapHeight));
  Put16(&file, 1);   // planes
  Put16(&file, 32);  // bits per pixel
  // Six zero fields of four bytes complete the 40-byte info header after the 16 bytes already
  // written.
  for (int i = 0; i < 6; ++i) Put32(&file, 0);  // BI_RGB, sizes, resolution, colours
  for (int32_t r = 0; r < m_bitmapHeight; ++r) {
    for (int32_t col = 0; col < m_bitmapWidth; ++col) {
      Put32(&file, m_bitmap.At(col, r) != 0 ? kFallbackInk : 0);
    }
  }
  if (m_pTexture->LoadFromMemory("", file.data(), file.size(), kFallbackColorKey,
                                 gfx::kFmtA1R5G5B5) == 0) {
    // Without any texture the quad would show its vertex colour: the text is drawn as nothing.
    m_contentWidth = m_contentHeight = 0;
  }
}
