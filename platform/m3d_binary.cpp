// Binary .x bodies read by our own strict reader and written out as the text the importer
// reads: only the objects a mesh is loaded from, every count matched by the numbers that follow.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/m3d_check.h"

namespace m3d {

namespace {

// Token numbers of the binary format.
enum : uint16_t {
  kTokName = 1,
  kTokString = 2,
  kTokInteger = 3,
  kTokGuid = 5,
  kTokIntegerList = 6,
  kTokFloatList = 7,
  kTokOpenBrace = 10,
  kTokCloseBrace = 11,
  kTokComma = 19,
  kTokSemicolon = 20,
  kTokTemplate = 31,
};
// Punctuation and the type words of template declarations: tokens without data.
bool IsBareToken(uint16_t t) { return (t >= 10 && t <= 20) || t == 31 || (t >= 40 && t <= 53); }

// Frames in frames in frames: no scenery nests deeper; the reader recurses once per level.
constexpr int kMaxNesting = 64;
// Longest name or string kept; longer ones are damage, not names.
constexpr uint32_t kMaxStringBytes = 4096;
constexpr uint16_t kNoToken = 0xFFFF;

class BinaryReader {
 public:
  BinaryReader(const uint8_t* data, size_t size, int float_bits, std::string* out)
      : p_(data), end_(data + size), float_bytes_(float_bits / 8), out_(out) {}

  bool Run(std::string* error) {
    error_ = error;
    out_->assign(float_bytes_ == 8 ? "xof 0302txt 0064\n" : "xof 0302txt 0032\n");
    for (;;) {
      uint16_t t = Peek();
      if (t == kNoToken) break;
      if (t == kTokTemplate) {
        if (!SkipTemplate()) return false;
      } else if (t == kTokName) {
        if (!Object(0, /*emit=*/true)) return false;
      } else if (t == kTokComma || t == kTokSemicolon) {
        p_ += 2;
      } else {
        return Fail("unexpected token at the top level");
      }
      if (out_->size() > kMaxTextBytes) return Fail("mesh file too large as text");
    }
    if (p_ != end_) return Fail("binary file ends inside a token");
    return true;
  }

 private:
  bool Fail(const char* why) {
    *error_ = why;
    return false;
  }

  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  uint16_t Peek() const { return Left() >= 2 ? static_cast<uint16_t>(p_[0] | (p_[1] << 8)) : kNoToken; }
  bool Dword(uint32_t* v) {
    if (Left() < 4) return false;
    std::memcpy(v, p_, 4);
    p_ += 4;
    return true;
  }
  bool Take(uint16_t token) {
    if (list_left_ != 0) return false;
    if (Peek() != token) return false;
    p_ += 2;
    return true;
  }
  // A name or string token's bytes.
  bool Text(std::string* s) {
    uint32_t n = 0;
    if (!Dword(&n) || n > Left() || n > kMaxStringBytes) return false;
    s->assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

  // Any one token with its data, for skipping.
  bool SkipToken() {
    uint16_t t = Peek();
    if (t == kNoToken) return false;
    p_ += 2;
    uint32_t n = 0;
    switch (t) {
      case kTokName:
      case kTokString: {
        std::string s;
        if (!Text(&s)) return false;
        if (t == kTokString) {
          if (Left() < 2) return false;
          p_ += 2;
        }
        return true;
      }
      case kTokInteger:
        return Dword(&n);
      case kTokGuid:
        if (Left() < 16) return false;
        p_ += 16;
        return true;
      case kTokIntegerList:
      case kTokFloatList: {
        if (!Dword(&n)) return false;
        uint64_t bytes = uint64_t{n} * (t == kTokIntegerList ? 4u : static_cast<unsigned>(float_bytes_));
        if (bytes > Left()) return false;
        p_ += bytes;
        return true;
      }
      default:
        return IsBareToken(t);
    }
  }

  // Tokens up to and including the brace that closes the one just read.
  bool SkipBody() {
    int depth = 1;
    while (depth > 0) {
      uint16_t t = Peek();
      if (t == kTokOpenBrace) ++depth;
      if (t == kTokCloseBrace) --depth;
      if (!SkipToken()) return Fail("binary object not closed");
    }
    return true;
  }

  bool SkipTemplate() {
    p_ += 2;
    std::string name;
    if (!Take(kTokName) || !Text(&name) || !Take(kTokOpenBrace)) return Fail("damaged template");
    return SkipBody();
  }

  // The numbers of data objects come from integer and float lists (a list may hold the members
  // of several fields); a field of the other kind than the list in progress is damage.
  bool Number(bool want_float, uint32_t* i, double* f) {
    while (list_left_ == 0) {
      uint16_t t = Peek();
      if (t == kTokComma || t == kTokSemicolon) {
        p_ += 2;
        continue;
      }
      if (!want_float && t == kTokInteger) {
        p_ += 2;
        return Dword(i);
      }
      uint16_t wanted = want_float ? kTokFloatList : kTokIntegerList;
      if (t != wanted) return false;
      p_ += 2;
      uint32_t n = 0;
      if (!Dword(&n)) return false;
      uint64_t bytes = uint64_t{n} * (want_float ? static_cast<unsigned>(float_bytes_) : 4u);
      if (bytes > Left()) return false;
      list_left_ = n;
      list_float_ = want_float;
    }
    if (list_float_ != want_float) return false;
    --list_left_;
    if (!want_float) return Dword(i);
    if (float_bytes_ == 8) {
      std::memcpy(f, p_, 8);
      p_ += 8;
    } else {
      float v;
      std::memcpy(&v, p_, 4);
      p_ += 4;
      *f = v;
    }
    return true;
  }

  bool Int(uint32_t* v) {
    double unused;
    if (!Number(false, v, &unused)) return Fail("integer expected in a binary object");
    return true;
  }
  bool Float(double* v) {
    uint32_t unused;
    if (!Number(true, &unused, v)) return Fail("float expected in a binary object");
    // The text reader knows no spelling of these; an unusable coordinate draws as 0.
    if (!std::isfinite(*v)) *v = 0.0;
    return true;
  }

  void Emit(const char* s) { out_->append(s); }
  void EmitUint(uint32_t v) { out_->append(std::to_string(v)); }
  void EmitFloat(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, float_bytes_ == 8 ? "%.17g" : "%.9g", v);
    out_->append(buf);
    // The importer reads "1,0" as one number: every real gets its decimal point.
    if (std::strpbrk(buf, ".e") == nullptr) out_->append(".0");
  }
  // Names become single words of the text (references to them stay consistent).
  void EmitName(const std::string& name) {
    for (char c : name) {
      unsigned char u = static_cast<unsigned char>(c);
      bool plain = u >= 0x80 || (u > 0x20 && u != 0x7F && c != ';' && c != ',' && c != '{' &&
                                 c != '}' && c != '"' && c != '#' && c != '/');
      out_->push_back(plain ? c : '_');
    }
  }

  bool Floats(int count, const char* sep, const char* last) {
    for (int i = 0; i < count; ++i) {
      double v;
      if (!Float(&v)) return false;
      EmitFloat(v);
      Emit(i + 1 < count ? sep : last);
    }
    return true;
  }

  // A count and its elements: each element is `element` (one call per element), written
  // with ",\n" between them and ";;\n" after the last.
  template <typename Fn>
  bool Array(Fn element) {
    uint32_t n = 0;
    if (!Int(&n)) return false;
    EmitUint(n);
    Emit(";\n");
    for (uint32_t i = 0; i < n; ++i) {
      if (!element()) return false;
      Emit(i + 1 < n ? ",\n" : ";\n");
      if (out_->size() > kMaxTextBytes) return Fail("mesh file too large as text");
    }
    return true;
  }

  bool MeshNumbers() {
    if (!Array([&] { return Floats(3, ";", ";"); })) return false;
    return Array([&] {
      uint32_t k = 0;
      if (!Int(&k)) return false;
      EmitUint(k);
      Emit(";");
      for (uint32_t c = 0; c < k; ++c) {
        uint32_t index = 0;
        if (!Int(&index)) return false;
        EmitUint(index);
        Emit(c + 1 < k ? "," : ";");
      }
      return true;
    });
  }

  bool Body(const std::string& type) {
    if (type == "FrameTransformMatrix") return Floats(16, ",", ";;\n");
    if (type == "Mesh" || type == "MeshNormals") return MeshNumbers();
    if (type == "MeshTextureCoords") return Array([&] { return Floats(2, ";", ";"); });
    if (type == "MeshVertexColors") {
      return Array([&] {
        uint32_t index = 0;
        if (!Int(&index)) return false;
        EmitUint(index);
        Emit(";");
        return Floats(4, ";", ";;");
      });
    }
    if (type == "MeshMaterialList") {
      uint32_t materials = 0, n = 0;
      if (!Int(&materials) || !Int(&n)) return false;
      EmitUint(materials);
      Emit(";\n");
      EmitUint(n);
      Emit(";\n");
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t m = 0;
        if (!Int(&m)) return false;
        EmitUint(m);
        Emit(i + 1 < n ? "," : ";;\n");
        if (out_->size() > kMaxTextBytes) return Fail("mesh file too large as text");
      }
      return true;
    }
    if (type == "Material") {
      return Floats(4, ";", ";;\n") && Floats(1, "", ";\n") && Floats(3, ";", ";;\n") &&
             Floats(3, ";", ";;\n");
    }
    if (type == "TextureFilename") {
      std::string file;
      if (!Take(kTokString) || !Text(&file)) return Fail("texture file name expected");
      if (Left() < 2) return Fail("texture file name not ended");
      p_ += 2;
      // A quote would end the text's string early; it names no file anyway.
      for (char& c : file) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) c = '_';
      }
      Emit("\"");
      out_->append(file);
      Emit("\";\n");
      return true;
    }
    return true;  // Frame: only nested objects
  }

  static bool Kept(const std::string& type) {
    static const char* const kKept[] = {"Frame",     "FrameTransformMatrix", "Mesh",
                                        "MeshNormals", "MeshTextureCoords",  "MeshVertexColors",
                                        "MeshMaterialList", "Material",      "TextureFilename"};
    for (const char* k : kKept) {
      if (type == k) return true;
    }
    return false;
  }

  // NAME type [NAME name] [GUID] { body nested-objects-and-references }
  bool Object(int depth, bool emit) {
    if (depth > kMaxNesting) return Fail("binary objects nested too deeply");
    std::string type, name;
    if (!Take(kTokName) || !Text(&type)) return Fail("object type expected");
    if (Peek() == kTokName) {
      p_ += 2;
      if (!Text(&name)) return Fail("damaged object name");
    }
    if (Peek() == kTokGuid && !SkipToken()) return Fail("damaged object id");
    if (!Take(kTokOpenBrace)) return Fail("opening brace expected");
    if (!emit || !Kept(type)) return SkipBody();
    EmitName(type);
    if (!name.empty()) {
      Emit(" ");
      EmitName(name);
    }
    Emit(" {\n");
    if (!Body(type)) return false;
    if (list_left_ != 0) return Fail("numbers left over in a binary object");
    for (;;) {
      uint16_t t = Peek();
      if (t == kTokCloseBrace) {
        p_ += 2;
        break;
      }
      if (t == kTokComma || t == kTokSemicolon) {
        p_ += 2;
      } else if (t == kTokOpenBrace) {
        // Only a material list's references are kept: elsewhere the importer has no use for
        // them.
        if (!Reference(type == "MeshMaterialList")) return false;
      } else if (t == kTokName) {
        if (!Object(depth + 1, true)) return false;
      } else if (!SkipToken()) {
        return Fail("binary object not closed");
      }
    }
    Emit("}\n");
    return true;
  }

  // { [NAME] [GUID] }: a use of an object defined elsewhere (a material of the file).
  bool Reference(bool emit) {
    p_ += 2;
    std::string name;
    if (Peek() == kTokName) {
      p_ += 2;
      if (!Text(&name)) return Fail("damaged reference");
    }
    if (Peek() == kTokGuid && !SkipToken()) return Fail("damaged reference");
    if (!Take(kTokCloseBrace)) return Fail("reference not closed");
    if (emit && !name.empty()) {
      Emit("{ ");
      EmitName(name);
      Emit(" }\n");
    }
    return true;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  int float_bytes_;
  std::string* out_;
  std::string* error_ = nullptr;
  uint32_t list_left_ = 0;
  bool list_float_ = false;
};

}  // namespace

bool BinaryToText(const uint8_t* body, size_t size, int float_bits, std::string* text,
                  std::string* error) {
  return BinaryReader(body, size, float_bits, text).Run(error);
}

}  // namespace m3d
