// Small .x mesh files built in code: a text quad of two triangles and two materials in a frame,
// the same quad in the binary format, and MSZIP compression of either.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace xfiles {

// Two triangles of a quad in a frame moved 5 along z; vertex z 2 and 3 and v 0.25 tell whether
// the file's coordinates arrive unchanged. Material 0 is grey with a texture, material 1 red.
inline std::string QuadText(const std::string& texture = "tex\\\\water.png") {
  return "xof 0302txt 0032\n"
         "// a quad for the tests\n"
         "Frame Root {\n"
         " FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
         "0.0,0.0,5.0,1.0;; }\n"
         " Mesh Quad {\n"
         "  4;\n"
         "  -1.0;1.0;2.0;,\n"
         "  1.0;1.0;2.0;,\n"
         "  -1.0;-1.0;3.0;,\n"
         "  1.0;-1.0;3.0;;\n"
         "  2;\n"
         "  3;0,1,2;,\n"
         "  3;2,1,3;;\n"
         "  MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
         "  MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 0.0;0.25;, 1.0;1.0;; }\n"
         "  MeshMaterialList { 2; 2; 0,1;;\n"
         "   Material { 0.5;0.5;0.5;0.75;; 8.0; 0.1;0.2;0.3;; 0.4;0.5;0.6;;\n"
         "    TextureFilename { \"" + texture + "\"; } }\n"
         "   Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
         "  }\n"
         " }\n"
         "}\n";
}

// A single-material quad in the x-y plane (corners at +-half, z 0), normals towards -z,
// without a texture: what the drawing tests light.
inline std::string FlatQuadText(float half, float r, float g, float b) {
  std::string h = std::to_string(half), mh = "-" + h;
  return "xof 0302txt 0032\n"
         "Mesh Flat {\n"
         "  4;\n  " + mh + ";" + h + ";0.0;,\n  " + h + ";" + h + ";0.0;,\n  " + mh + ";" + mh +
         ";0.0;,\n  " + h + ";" + mh + ";0.0;;\n"
         "  2;\n  3;0,1,2;,\n  3;2,1,3;;\n"
         "  MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
         "  MeshMaterialList { 1; 2; 0,0;;\n"
         "   Material { " + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) +
         ";1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
         "  }\n"
         "}\n";
}

// Tokens of the binary format.
class Binary {
 public:
  explicit Binary(const char* header = "xof 0302bin 0032") : bytes_(header) {}
  Binary& Word(uint16_t w) {
    bytes_.push_back(static_cast<char>(w & 0xFF));
    bytes_.push_back(static_cast<char>(w >> 8));
    return *this;
  }
  Binary& Dword(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Binary& Name(const std::string& s) {
    Word(1).Dword(static_cast<uint32_t>(s.size()));
    bytes_ += s;
    return *this;
  }
  Binary& String(const std::string& s) {
    Word(2).Dword(static_cast<uint32_t>(s.size()));
    bytes_ += s;
    return Word(20);
  }
  Binary& Ints(std::initializer_list<uint32_t> v) {
    Word(6).Dword(static_cast<uint32_t>(v.size()));
    for (uint32_t x : v) Dword(x);
    return *this;
  }
  Binary& Floats(std::initializer_list<float> v) {
    Word(7).Dword(static_cast<uint32_t>(v.size()));
    for (float f : v) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      Dword(bits);
    }
    return *this;
  }
  Binary& Open() { return Word(10); }
  Binary& Close() { return Word(11); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// QuadText in the binary format, with a template declaration in front as exporters write.
inline std::string QuadBinary() {
  Binary b;
  b.Word(31).Name("Vector").Open().Word(5);
  for (int i = 0; i < 8; ++i) b.Word(0);  // the GUID's 16 bytes
  b.Word(42).Name("x").Word(20).Close();
  b.Name("Frame").Name("Root").Open();
  b.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}).Close();
  b.Name("Mesh").Name("Quad").Open();
  b.Ints({4}).Floats({-1, 1, 2, 1, 1, 2, -1, -1, 3, 1, -1, 3}).Ints({2, 3, 0, 1, 2, 3, 2, 1, 3});
  b.Name("MeshNormals").Open().Ints({1}).Floats({0, 0, -1}).Ints({2, 3, 0, 0, 0, 3, 0, 0, 0}).Close();
  b.Name("MeshTextureCoords").Open().Ints({4}).Floats({0, 0, 1, 0, 0, 0.25f, 1, 1}).Close();
  b.Name("MeshMaterialList").Open().Ints({2, 2, 0, 1});
  b.Name("Material").Open().Floats({0.5f, 0.5f, 0.5f, 0.75f, 8, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
  b.Name("TextureFilename").Open().String("tex\\water.png").Close().Close();
  b.Name("Material").Open().Floats({1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}).Close();
  b.Close();  // material list
  b.Close();  // mesh
  b.Close();  // frame
  return b.Bytes();
}

// A .x file compressed as the format does it: the header with "tzip" or "bzip", the inflated
// size, then blocks of at most 32 KiB: inflated size, stored size, "CK" and raw deflate data
// that may refer to the block before.
inline std::string Compress(const std::string& file) {
  std::string out = file.substr(0, 8) + (file.compare(8, 4, "txt ") == 0 ? "tzip" : "bzip") +
                    file.substr(12, 4);
  std::string body = file.substr(16);
  auto put16 = [&](size_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  uint32_t total = static_cast<uint32_t>(body.size() + 16);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((total >> (8 * i)) & 0xFF));
  const size_t kBlock = 32768;
  for (size_t at = 0; at < body.size(); at += kBlock) {
    size_t n = std::min(kBlock, body.size() - at);
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (at > 0) {
      deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(body.data() + at - kBlock), kBlock);
    }
    std::string packed(deflateBound(&s, n) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    s.avail_in = static_cast<uInt>(n);
    s.next_out = reinterpret_cast<Bytef*>(packed.data());
    s.avail_out = static_cast<uInt>(packed.size());
    deflate(&s, Z_FINISH);
    packed.resize(packed.size() - s.avail_out);
    deflateEnd(&s);
    put16(n);
    put16(packed.size() + 2);
    out += "CK";
    out += packed;
  }
  return out;
}

}  // namespace xfiles
