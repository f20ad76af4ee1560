#include "stg/player/shot_data.h"

#include <string_view>

#include "base/real_to_int.h"
#include "base/tokenizer.h"

namespace {

// Keywords of the file, exact case.
constexpr std::string_view kUserHeader = "#UserShotData";
constexpr std::string_view kPlayerHeader = "#PlayerShotData";
constexpr std::string_view kShotImage = "ShotImage";
constexpr std::string_view kShotData = "ShotData";
constexpr std::string_view kId = "id";
constexpr std::string_view kRender = "render";
constexpr std::string_view kAlpha = "alpha";
constexpr std::string_view kDelayColor = "delay_color";
constexpr std::string_view kRect = "rect";
constexpr std::string_view kAngularVelocity = "angular_velocity";
constexpr std::string_view kRand = "rand";
constexpr std::string_view kAnimationData = "AnimationData";
constexpr std::string_view kAnimationFrame = "animation_data";
constexpr std::string_view kRenderAlphaWord = "ALPHA";
constexpr std::string_view kRenderAddWord = "ADD";

bool IsWord(const Token& t, std::string_view word) { return t.kind == TK_ID && t.text == word; }

int32_t Truncated(const Token& t) { return RealToInt(t.GetReal()); }

// The parenthesised forms read token by token, line ends skipped between the tokens.
class FormReader {
 public:
  explicit FormReader(tokenizer& tok) : tok_(tok) {}

  // The keyword is current: steps past it and past the "=".
  void Equal() {
    tok_.GetToken();
    Expect(TK_EQUAL);
  }
  // The current token must be of the kind; steps past it.
  void Expect(int kind) {
    tok_.CheckType(tok_.GetCurrentToken(), kind);
    tok_.GetToken();
  }
  // The current token as a number; steps past it.
  double Number() { return tok_.GetToken().GetReal(); }
  // "(" n numbers separated by "," and ")".
  void List(double* out, int n) {
    Expect(TK_OPEN_PAREN);
    for (int i = 0; i < n; ++i) {
      if (i > 0) Expect(TK_COMMA);
      out[i] = Number();
    }
    Expect(TK_CLOSE_PAREN);
  }

 private:
  tokenizer& tok_;
};

// "AnimationData" is current.
void ReadAnimation(tokenizer& tok, ShotDataEntry* entry) {
  FormReader form(tok);
  tok.GetToken();
  form.Expect(TK_OPEN_BRACE);
  entry->animated = 1;
  entry->animation.clear();
  for (;;) {
    const Token& t = tok.GetCurrentToken();
    if (t.kind == TK_CLOSE_BRACE) {
      tok.Next();
      return;
    }
    if (IsWord(t, kAnimationFrame)) {
      form.Equal();
      double v[5];
      form.List(v, 5);
      entry->animation.push_back({RealToInt(v[0]), RealToInt(v[1]), RealToInt(v[2]),
                                  RealToInt(v[3]), RealToInt(v[4])});
      continue;
    }
    // Anything else is skipped; at the end of the text the scanner refuses to read on.
    tok.Next();
  }
}

// "ShotData" is current; the block is stored when its "}" is read.
void ReadBlock(tokenizer& tok, ShotDataTable* table) {
  FormReader form(tok);
  tok.GetToken();
  form.Expect(TK_OPEN_BRACE);
  ShotDataEntry entry;
  for (;;) {
    const Token& t = tok.GetCurrentToken();
    if (t.kind == TK_CLOSE_BRACE) {
      (*table)[static_cast<size_t>(entry.id)] = entry;
      tok.Next();
      return;
    }
    if (IsWord(t, kId)) {
      entry.id = ClampShotDataId(Truncated(tok.GetValueAfterEqual()));
      tok.Next();
    } else if (IsWord(t, kAlpha)) {
      entry.alpha = ClampShotDataId(Truncated(tok.GetValueAfterEqual()));
      tok.Next();
    } else if (IsWord(t, kRender)) {
      // The value's kind is not checked: any other text leaves the mode as it was.
      Token v = tok.GetValueAfterEqual();
      if (v.text == kRenderAlphaWord) entry.render = ShotDataEntry::kRenderAlpha;
      if (v.text == kRenderAddWord) entry.render = ShotDataEntry::kRenderAdd;
      tok.Next();
    } else if (IsWord(t, kDelayColor)) {
      form.Equal();
      double v[3];
      form.List(v, 3);
      entry.delayRed = RealToInt(v[0]);
      entry.delayGreen = RealToInt(v[1]);
      entry.delayBlue = RealToInt(v[2]);
    } else if (IsWord(t, kRect)) {
      form.Equal();
      double v[4];
      form.List(v, 4);
      entry.rect = {RealToInt(v[0]), RealToInt(v[1]), RealToInt(v[2]), RealToInt(v[3])};
    } else if (IsWord(t, kAngularVelocity)) {
      form.Equal();
      if (IsWord(tok.GetCurrentToken(), kRand)) {
        tok.GetToken();
        double v[2];
        form.List(v, 2);
        // Kept as written: neither truncated nor ordered.
        entry.angularVelocityMin = v[0];
        entry.angularVelocityMax = v[1];
      } else {
        double v = form.Number();
        entry.angularVelocityMin = v;
        entry.angularVelocityMax = v;
      }
    } else if (IsWord(t, kAnimationData)) {
      ReadAnimation(tok, &entry);
    } else {
      tok.Next();
    }
  }
}

}  // namespace

bool HasShotDataHeader(const char* text, size_t size) {
  std::string_view all(text, size);
  return all.find(kUserHeader) != std::string_view::npos ||
         all.find(kPlayerHeader) != std::string_view::npos;
}

bool ReadShotData(const char* text, size_t size, ShotDataTable* table, std::string* image,
                  std::string* error) {
  if (table->size() != kShotDataEntries) table->resize(kShotDataEntries);
  image->clear();
  try {
    tokenizer tok(text, size);
    while (tok.GetCurrentToken().kind != TK_END) {
      const Token& t = tok.GetCurrentToken();
      if (IsWord(t, kShotImage)) {
        *image = tok.GetValueAfterEqual().GetString();
        tok.Next();
      } else if (IsWord(t, kShotData)) {
        ReadBlock(tok, table);
      } else {
        tok.Next();
      }
    }
  } catch (const error_string& e) {
    *error = e.message;
    return false;
  }
  return true;
}
