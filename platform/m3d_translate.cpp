// A .x body, text or binary, read by our own strict reader and written out again as the plain
// text the importer is handed: only the objects a mesh is made of, each checked against the
// others (every index names an element that exists, one list of each kind per mesh), numbers
// in one spelling.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/m3d_check.h"
#include "platform/m3d_tokens.h"

namespace m3d {

namespace {

// Frames in frames in frames: no scenery nests deeper; the reader recurses once per level.
constexpr int kMaxNesting = 64;
// Corners of a face that make a triangle.
constexpr uint32_t kMinCorners = 3;

// What a mesh's lists are checked against.
struct MeshState {
  uint32_t vertices = 0;
  std::vector<uint32_t> face_sizes;
  bool normals = false, coords = false, colors = false, materials = false;
};

// The file's named materials as written out (cleaned name to text), for the material lists
// that refer to them.
using Library = std::map<std::string, std::string>;

// Runs twice over a file: first to collect its named materials (and check everything), then to
// write it with every reference replaced by the material it names, so that the importer sees
// each mesh's materials in the order of its list.
class Translator {
 public:
  Translator(TokenSource* in, int float_bits, std::string* out, std::string* error,
             Library* library, bool collect)
      : in_(*in),
        float_bits_(float_bits),
        out_(*out),
        error_(*error),
        library_(*library),
        collect_(collect) {}

  bool Run() {
    out_.assign(float_bits_ == 64 ? "xof 0302txt 0064\n" : "xof 0302txt 0032\n");
    for (;;) {
      Tok t = in_.Peek();
      if (t == Tok::kEnd) return true;
      if (t == Tok::kSeparator) {
        in_.Skip();
      } else if (t == Tok::kTemplate) {
        in_.Skip();
        std::string name;
        if (!in_.Word(&name) || !Take(Tok::kOpen)) return Fail("damaged template");
        if (!SkipBody()) return false;
      } else if (t == Tok::kName) {
        std::string type, name;
        if (!Head(&type, &name)) return false;
        bool ok;
        if (type == "Frame") {
          ok = Frame(1, name);
        } else if (type == "Mesh") {
          ok = Mesh(1, name);
        } else if (type == "Material" && !name.empty()) {
          std::string body;
          ok = Material(1, name, &body);
          if (ok && collect_) library_.emplace(Clean(name), body);
        } else {
          ok = SkipBody();
        }
        if (!ok) return false;
      } else {
        return Fail("unexpected token outside every object");
      }
      if (out_.size() > kMaxTextBytes) return Fail("mesh file too large as text");
    }
  }

 private:
  bool Fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  bool Take(Tok t) {
    if (in_.InList() || in_.Peek() != t) return false;
    return in_.Skip();
  }

  // type [name] [GUID] {
  bool Head(std::string* type, std::string* name) {
    if (!in_.Word(type)) return Fail("object type expected");
    Tok t = in_.Peek();
    if (t == Tok::kName || t == Tok::kNumber) {
      if (!in_.Word(name)) return Fail("damaged object name");
    }
    if (in_.Peek() == Tok::kGuid && !in_.Skip()) return Fail("damaged object id");
    if (!Take(Tok::kOpen)) return Fail("opening brace expected");
    return true;
  }

  // Everything up to and including the brace that closes the object just opened.
  bool SkipBody() {
    int depth = 1;
    while (depth > 0) {
      Tok t = in_.Peek();
      if (t == Tok::kOpen) ++depth;
      if (t == Tok::kClose) --depth;
      if (!in_.Skip()) return Fail("object not closed");
    }
    return true;
  }

  // The rest of an object after its own numbers: nested objects (handed to `object`, which
  // reads or skips their bodies), references (handed to `reference`) and separators, up to
  // the closing brace. Numbers or strings left over mean the object does not fit its template.
  template <typename Object, typename Reference>
  bool Children(Object object, Reference reference) {
    for (;;) {
      Tok t = in_.Peek();
      if (in_.InList() || t == Tok::kNumber || t == Tok::kString) {
        return Fail("numbers left over in an object");
      }
      if (t == Tok::kClose) return in_.Skip();
      if (t == Tok::kSeparator) {
        in_.Skip();
      } else if (t == Tok::kOpen) {
        // { [name] [GUID] }: the use of an object defined elsewhere.
        in_.Skip();
        std::string name;
        if (in_.Peek() == Tok::kName || in_.Peek() == Tok::kNumber) in_.Word(&name);
        if (in_.Peek() == Tok::kGuid) in_.Skip();
        if (!Take(Tok::kClose)) return Fail("reference not closed");
        if (!reference(name)) return false;
      } else if (t == Tok::kName) {
        std::string type, name;
        if (!Head(&type, &name) || !object(type, name)) return false;
      } else {
        return Fail("object not closed");
      }
      if (out_.size() > kMaxTextBytes) return Fail("mesh file too large as text");
    }
  }
  static bool NoReference(const std::string&) { return true; }

  bool Int(uint32_t* v) {
    if (!in_.Int(v)) return Fail("integer expected");
    return true;
  }
  bool Real(double* v) {
    if (!in_.Real(v)) return Fail("number expected");
    // The importer reads no spelling of these; an unusable coordinate draws as 0.
    if (!std::isfinite(*v)) *v = 0.0;
    return true;
  }

  static void EmitUint(std::string* out, uint32_t v) { out->append(std::to_string(v)); }
  void EmitReal(std::string* out, double v) const {
    char buf[40];
    std::snprintf(buf, sizeof buf, float_bits_ == 64 ? "%.17g" : "%.9g", v);
    out->append(buf);
    // The importer reads "1,0" as one number: every real gets its decimal point.
    if (std::strpbrk(buf, ".e") == nullptr) out->append(".0");
  }
  bool Reals(std::string* out, int count, const char* sep, const char* last) {
    for (int i = 0; i < count; ++i) {
      double v;
      if (!Real(&v)) return false;
      EmitReal(out, v);
      out->append(i + 1 < count ? sep : last);
    }
    return true;
  }
  // Names become single words of the text; references to them stay consistent.
  static std::string Clean(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
      unsigned char u = static_cast<unsigned char>(c);
      bool plain = u >= 0x80 || (u > 0x20 && u != 0x7F && std::strchr(";,{}\"#/<", c) == nullptr);
      if (!plain) c = '_';
    }
    return out;
  }
  void Open(std::string* out, const char* type, const std::string& name) {
    out->append(type);
    if (!name.empty()) {
      out->push_back(' ');
      out->append(Clean(name));
    }
    out->append(" {\n");
  }

  bool Frame(int depth, const std::string& name) {
    if (depth > kMaxNesting) return Fail("frames nested too deeply");
    Open(&out_, "Frame", name);
    bool matrix = false;
    bool ok = Children(
        [&](const std::string& type, const std::string& child) {
          if (type == "Frame") return Frame(depth + 1, child);
          if (type == "Mesh") return Mesh(depth + 1, child);
          if (type == "FrameTransformMatrix" && !matrix) {
            matrix = true;
            out_.append("FrameTransformMatrix {\n");
            if (!Reals(&out_, 16, ",", ";;\n")) return false;
            out_.append("}\n");
            return Children([&](const std::string&, const std::string&) { return SkipBody(); },
                            NoReference);
          }
          return SkipBody();
        },
        NoReference);
    out_.append("}\n");
    return ok;
  }

  // count; then `element` count times, written ",\n" apart and ";\n" after the last.
  template <typename Element>
  bool Array(std::string* out, uint32_t count, Element element) {
    for (uint32_t i = 0; i < count; ++i) {
      if (!element(i)) return false;
      out->append(i + 1 < count ? ",\n" : ";\n");
      if (out->size() > kMaxTextBytes) return Fail("mesh file too large as text");
    }
    return true;
  }

  // n; n vectors; faces; faces of indices below n. With sizes, the faces must have them.
  bool PointsAndFaces(std::string* out, uint32_t* points, std::vector<uint32_t>* sizes,
                      bool match_sizes) {
    if (!Int(points)) return false;
    EmitUint(out, *points);
    out->append(";\n");
    if (!Array(out, *points, [&](uint32_t) { return Reals(out, 3, ";", ";"); })) return false;
    uint32_t faces = 0;
    if (!Int(&faces)) return false;
    if (match_sizes && faces != sizes->size()) return Fail("normal faces do not match the faces");
    EmitUint(out, faces);
    out->append(";\n");
    return Array(out, faces, [&](uint32_t f) {
      uint32_t corners = 0;
      if (!Int(&corners)) return false;
      if (corners < kMinCorners) return Fail("face of fewer than three corners");
      if (match_sizes && corners != (*sizes)[f]) return Fail("normal face does not match its face");
      if (!match_sizes) sizes->push_back(corners);
      EmitUint(out, corners);
      out->append(";");
      for (uint32_t c = 0; c < corners; ++c) {
        uint32_t index = 0;
        if (!Int(&index)) return false;
        if (index >= *points) return Fail("face names a vertex that does not exist");
        EmitUint(out, index);
        out->append(c + 1 < corners ? "," : ";");
      }
      return true;
    });
  }

  bool Mesh(int depth, const std::string& name) {
    if (depth > kMaxNesting) return Fail("objects nested too deeply");
    MeshState mesh;
    Open(&out_, "Mesh", name);
    if (!PointsAndFaces(&out_, &mesh.vertices, &mesh.face_sizes, false)) return false;
    bool ok = Children(
        [&](const std::string& type, const std::string& child) {
          if (type == "MeshNormals") {
            if (mesh.normals) return Fail("second normal list in a mesh");
            mesh.normals = true;
            return Normals(&mesh);
          }
          if (type == "MeshTextureCoords" && !mesh.coords) {
            mesh.coords = true;
            return TextureCoords(mesh);
          }
          if (type == "MeshVertexColors" && !mesh.colors) {
            mesh.colors = true;
            return VertexColors(mesh);
          }
          if (type == "MeshMaterialList") {
            if (mesh.materials) return Fail("second material list in a mesh");
            mesh.materials = true;
            return MaterialList(depth + 1, mesh);
          }
          (void)child;
          return SkipBody();
        },
        NoReference);
    out_.append("}\n");
    return ok;
  }

  bool Normals(MeshState* mesh) {
    out_.append("MeshNormals {\n");
    uint32_t normals = 0;
    if (!PointsAndFaces(&out_, &normals, &mesh->face_sizes, true)) return false;
    out_.append("}\n");
    return Children([&](const std::string&, const std::string&) { return SkipBody(); },
                    NoReference);
  }

  bool TextureCoords(const MeshState& mesh) {
    uint32_t n = 0;
    if (!Int(&n)) return false;
    if (n != mesh.vertices) return Fail("texture coordinates do not match the vertices");
    out_.append("MeshTextureCoords {\n");
    EmitUint(&out_, n);
    out_.append(";\n");
    if (!Array(&out_, n, [&](uint32_t) { return Reals(&out_, 2, ";", ";"); })) return false;
    out_.append("}\n");
    return Children([&](const std::string&, const std::string&) { return SkipBody(); },
                    NoReference);
  }

  bool VertexColors(const MeshState& mesh) {
    uint32_t n = 0;
    if (!Int(&n)) return false;
    out_.append("MeshVertexColors {\n");
    EmitUint(&out_, n);
    out_.append(";\n");
    bool ok = Array(&out_, n, [&](uint32_t) {
      uint32_t index = 0;
      if (!Int(&index)) return false;
      if (index >= mesh.vertices) return Fail("vertex colour of a vertex that does not exist");
      EmitUint(&out_, index);
      out_.append(";");
      return Reals(&out_, 4, ";", ";;");
    });
    if (!ok) return false;
    out_.append("}\n");
    return Children([&](const std::string&, const std::string&) { return SkipBody(); },
                    NoReference);
  }

  bool MaterialList(int depth, const MeshState& mesh) {
    uint32_t declared = 0, n = 0;
    if (!Int(&declared) || !Int(&n)) return false;
    // One index per face, or one for all of them.
    if (n != mesh.face_sizes.size() && n != 1) {
      return Fail("face materials do not match the faces");
    }
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t m = 0;
      if (!Int(&m)) return false;
      indices.push_back(m);
    }
    std::string materials;
    uint32_t count = 0;
    bool ok = Children(
        [&](const std::string& type, const std::string& name) {
          if (type != "Material") return SkipBody();
          ++count;
          return Material(depth + 1, name, &materials);
        },
        [&](const std::string& name) {
          ++count;
          if (collect_) return true;
          auto found = library_.find(Clean(name));
          if (found == library_.end()) return Fail("material list names no material");
          materials.append(found->second);
          return true;
        });
    if (!ok) return false;
    // The importer would read the faces' materials from an empty table.
    if (count == 0) return Fail("material list without materials");
    for (uint32_t m : indices) {
      if (m >= count) return Fail("face material past the material list");
    }
    out_.append("MeshMaterialList {\n");
    EmitUint(&out_, count);
    out_.append(";\n");
    EmitUint(&out_, n);
    out_.append(";\n");
    for (uint32_t i = 0; i < n; ++i) {
      EmitUint(&out_, indices[i]);
      out_.append(i + 1 < n ? "," : ";;\n");
    }
    out_.append(materials);
    out_.append("}\n");
    (void)declared;
    return true;
  }

  bool Material(int depth, const std::string& name, std::string* out) {
    if (depth > kMaxNesting) return Fail("objects nested too deeply");
    std::string body;
    Open(&body, "Material", name);
    if (!Reals(&body, 4, ";", ";;\n") || !Reals(&body, 1, "", ";\n") ||
        !Reals(&body, 3, ";", ";;\n") || !Reals(&body, 3, ";", ";;\n")) {
      return false;
    }
    bool texture = false;
    bool ok = Children(
        [&](const std::string& type, const std::string&) {
          if ((type != "TextureFilename" && type != "TextureFileName") || texture) {
            return SkipBody();
          }
          texture = true;
          std::string file;
          while (in_.Peek() == Tok::kSeparator) in_.Skip();
          if (!in_.String(&file)) return Fail("texture file name expected");
          // A quote would end the text's string early; it names no file anyway.
          for (char& c : file) {
            if (c == '"') c = '_';
          }
          body.append("TextureFilename {\n\"" + file + "\";\n}\n");
          return Children([&](const std::string&, const std::string&) { return SkipBody(); },
                          NoReference);
        },
        NoReference);
    if (!ok) return false;
    body.append("}\n");
    out->append(body);
    return true;
  }

  TokenSource& in_;
  int float_bits_;
  std::string& out_;
  std::string& error_;
  Library& library_;
  bool collect_;
};

}  // namespace

bool TranslateX(const uint8_t* body, size_t size, bool binary, int float_bits,
                std::string* text, std::string* error, size_t* looks) {
  auto tokens = [&] { return binary ? BinaryTokens(body, size, float_bits) : TextTokens(body, size); };
  error->clear();
  Library library;
  std::string scratch;
  std::unique_ptr<TokenSource> first = tokens();
  bool ok = Translator(first.get(), float_bits, &scratch, error, &library, true).Run();
  if (looks != nullptr) *looks = first->Looks();
  if (!ok) return false;
  std::unique_ptr<TokenSource> second = tokens();
  ok = Translator(second.get(), float_bits, text, error, &library, false).Run();
  if (looks != nullptr) *looks += second->Looks();
  return ok;
}

}  // namespace m3d
