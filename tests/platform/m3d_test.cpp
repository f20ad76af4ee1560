// .x meshes from memory: the file's own coordinates in every format, materials and texture
// names per subset, and damaged or hostile files refused quickly.
#include "platform/m3d.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/m3d_check.h"
#include "platform/x_files.h"

namespace {

using Triangle = std::array<std::array<float, 5>, 3>;  // x, y, z, u, v of each corner

// Follows the subset's indices into the shared vertex array and returns whole corners, so tests
// compare geometry and do not depend on how the loader numbers, shares or duplicates vertices.
// Corner order and triangle order still count. Normals are left out; ExpectQuad checks them
// separately.
std::vector<Triangle> Triangles(const m3d::MeshData& mesh, size_t subset) {
  std::vector<Triangle> out;
  const std::vector<uint32_t>& list = mesh.subsets[subset];
  // Indices are taken three at a time, and the i + 2 bound keeps a list whose length is no
  // multiple of three from being read past its end.
  for (size_t i = 0; i + 2 < list.size(); i += 3) {
    Triangle t;
    for (int c = 0; c < 3; ++c) {
      const gfx::MeshVertex& v = mesh.vertices[list[i + c]];
      t[c] = {v.x, v.y, v.z, v.u, v.v};
    }
    out.push_back(t);
  }
  return out;
}

// Passes the string's own size along, so NUL bytes inside binary or compressed files, and those
// after the text, reach the loader.
bool Load(const std::string& file, m3d::MeshData* mesh, std::string* error) {
  return m3d::LoadX(reinterpret_cast<const uint8_t*>(file.data()), file.size(), mesh, error);
}

// What every form of the quad must give.
void ExpectQuad(const m3d::MeshData& mesh) {
  // The two size checks are fatal because the code below indexes both vectors. A fatal failure
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(mesh.materials.size(), 2u);
  ASSERT_EQ(mesh.subsets.size(), 2u);
  // The frame adds 5 to z; z, v and the corner order are the file's.
  std::vector<Triangle> first = {{{{-1, 1, 7, 0, 0}, {1, 1, 7, 1, 0}, {-1, -1, 8, 0, 0.25f}}}};
  // This is the face written 2,1,3 in the file; it shares corners 1 and 2 with the first face. A
  // vertex written with z 2 arrives as 2 + 5 = 7.
  std::vector<Triangle> second = {{{{-1, -1, 8, 0, 0.25f}, {1, 1, 7, 1, 0}, {1, -1, 8, 1, 1}}}};
  EXPECT_EQ(Triangles(mesh, 0), first);
  EXPECT_EQ(Triangles(mesh, 1), second);
  // The frame's translation must move positions only: a normal treated like a point would come out
  // with z = -1 + 5 = 4.
  for (const gfx::MeshVertex& v : mesh.vertices) {
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 0.0f);
    EXPECT_EQ(v.nz, -1.0f);
  }
  const gfx::Material& grey = mesh.materials[0].material;
  // Halves and quarters are exact in binary, so the colour is compared exactly. Values such as 0.2
  // and 0.6 are not, hence the tolerant comparison below.
  EXPECT_EQ(grey.diffuse, (gfx::ColorValue{0.5f, 0.5f, 0.5f, 0.75f}));
  EXPECT_FLOAT_EQ(grey.power, 8.0f);
  EXPECT_FLOAT_EQ(grey.specular.g, 0.2f);
  EXPECT_FLOAT_EQ(grey.emissive.b, 0.6f);
  EXPECT_EQ(mesh.materials[0].texture_file, "tex\\water.png");
  EXPECT_EQ(mesh.materials[1].material.diffuse, (gfx::ColorValue{1, 0, 0, 1}));
  EXPECT_EQ(mesh.materials[1].texture_file, "");
}

TEST(M3d, EveryFormatOfTheQuadGivesTheFilesOwnCoordinatesAndMaterials) {
  // The trailing bytes are built with an explicit length of 3, because a string made from the bare
  // literal would stop at its first NUL and add nothing.
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"text", xfiles::QuadText()},
      {"text ending in NULs and an end-of-file mark", xfiles::QuadText() + std::string("\0\0\x1A", 3)},
      {"binary", xfiles::QuadBinary()},
      {"compressed text", xfiles::Compress(xfiles::QuadText())},
      {"compressed binary", xfiles::Compress(xfiles::QuadBinary())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m3d::MeshData mesh;
    std::string error;
    // Fatal, since an unloaded mesh has nothing to compare; it also ends the test, so the formats
    // listed after a failing one are not tried.
    ASSERT_TRUE(Load(c.file, &mesh, &error)) << error;
    ExpectQuad(mesh);
  }
}

TEST(M3d, ACompressedFileOfManyBlocksInflatesWithEachBlocksDictionary) {
  // Far more than one block of text, repeating so that blocks refer back to the one before.
  std::string file = xfiles::QuadText();
  // Each padding line is 41 bytes, so the loop stops at 2440 lines, or 100040 bytes. At 32 KiB a
  // block that needs at least four blocks.
  std::string padding;
  while (padding.size() < 100000) padding += "// padding line that repeats and repeats\n";
  // The padding goes in after the header, which must stay first, and consists of comments, so the
  // mesh is still the plain quad and ExpectQuad applies unchanged.
  file.insert(file.find("Frame"), padding);
  m3d::MeshData mesh;
  std::string error;
  ASSERT_TRUE(Load(xfiles::Compress(file), &mesh, &error)) << error;
  ExpectQuad(mesh);
}

TEST(M3d, TheMeshesOfAFileMakeOneMeshWithTheirMaterialListsOneAfterTheOther) {
  const std::string material = " Material { %; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n";
  // Works on a copy so that the template keeps its % for the next call. The colour brings its own
  // last semicolon: "1;0;0;1;" in place of % gives "1;0;0;1;; 0.0;", which closes the colour
  // before the power.
  auto with = [&](const char* color) {
    std::string m = material;
    return m.replace(m.find('%'), 1, color);
  };
  // Mesh MA has one material, so MB's two start at index 1. MB's face list is 1,0: its first face
  // lands in subset 1 + 1 = 2 and its second in subset 1 + 0 = 1. Only frame B has a matrix, which
  // moves MB to z = 5 and must leave MA at 0.
  std::string file = "xof 0302txt 0032\n"
                     "Frame A { Mesh MA { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                     "  MeshMaterialList { 1; 1; 0;;\n" + with("1;0;0;1;") + "} } }\n"
                     "Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1;; }\n"
                     " Mesh MB { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;2,1,0;;\n"
                     "  MeshMaterialList { 2; 2; 1,0;;\n" + with("0;1;0;1;") + with("1;0;0;1;") +
                     "} } }\n";
  m3d::MeshData mesh;
  std::string error;
  ASSERT_TRUE(Load(file, &mesh, &error)) << error;
  ASSERT_EQ(mesh.materials.size(), 3u);  // red, green, red: equal materials stay apart
  EXPECT_EQ(mesh.materials[0].material.diffuse, (gfx::ColorValue{1, 0, 0, 1}));
  EXPECT_EQ(mesh.materials[1].material.diffuse, (gfx::ColorValue{0, 1, 0, 1}));
  EXPECT_EQ(mesh.materials[2].material.diffuse, (gfx::ColorValue{1, 0, 0, 1}));
  std::vector<Triangle> a = {{{{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}}};
  std::vector<Triangle> b1 = {{{{0, 1, 5, 0, 0}, {1, 0, 5, 0, 0}, {0, 0, 5, 0, 0}}}};
  std::vector<Triangle> b0 = {{{{0, 0, 5, 0, 0}, {1, 0, 5, 0, 0}, {0, 1, 5, 0, 0}}}};
  EXPECT_EQ(Triangles(mesh, 0), a);
  EXPECT_EQ(Triangles(mesh, 1), b1);  // the second face of MB uses its first material
  EXPECT_EQ(Triangles(mesh, 2), b0);
}

TEST(M3d, TextureNamesAreKeptAsWrittenWhateverKindTheImporterGuesses) {
  // The last name holds the byte 0x5C, which is also the ASCII backslash, after a byte that is not
  // valid UTF-8 there. It must come back byte for byte, neither converted nor split at the
  // backslash.
  for (const char* name : {"a\\\\b_spec.png", "bump.bmp", "\x95\x5C.png"}) {
    m3d::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(xfiles::QuadText(name), &mesh, &error)) << error;
    std::string want = name;
    // Doubled backslashes, as some exporters write them, are one.
    if (want.find("\\\\") != std::string::npos) want.replace(want.find("\\\\"), 2, "\\");
    EXPECT_EQ(mesh.materials[0].texture_file, want);
  }
}

TEST(M3d, AMeshWithoutNormalsHasZeroNormals) {
  std::string file = xfiles::QuadText();
  size_t at = file.find("  MeshNormals");
  // Removes the whole line, and the + 1 takes its newline too, so this relies on the fixture
  // writing the normals on one line. If the block is not found, erase throws instead of testing an
  // unchanged file.
  file.erase(at, file.find('\n', at) - at + 1);
  m3d::MeshData mesh;
  std::string error;
  ASSERT_TRUE(Load(file, &mesh, &error)) << error;
  for (const gfx::MeshVertex& v : mesh.vertices) {
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 0.0f);
    EXPECT_EQ(v.nz, 0.0f);
  }
}

// Changes only the first match, so `from` must be long enough to hit the intended place. When it
// is absent the failure is recorded first, then replace throws out_of_range, so a case cannot pass
// on an unmodified fixture.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "fixture lacks " << from;
  return s.replace(at, from.size(), to);
}

// The readers' looks at tokens per byte of a body (each of the two passes peeks at a token
// before and while it takes it).
constexpr size_t kLooksPerByte = 8;

TEST(M3d, DamagedAndHostileFilesAreRefusedQuickly) {
  std::string quad = xfiles::QuadText();
  // Sixteen header characters and a four-byte field make 20 bytes, the same length that is cut off
  // each compressed file below to leave its bare block.
  std::string big_blocks = "xof 0302tzip0032" + std::string(4, '\0');
  {
    // Thousands of blocks that each inflate to 32 KiB of zeros.
    std::string zeros = "xof 0302txt 0032" + std::string(32768, '\0');
    std::string one = xfiles::Compress(zeros).substr(20);
    // Together the blocks would inflate to 2000 * 32768 = 65536000 bytes from a much smaller file.
    for (int i = 0; i < 2000; ++i) big_blocks += one;
  }
  std::string binary = xfiles::QuadBinary();
  std::string binary_huge_faces = binary;
  {
    // The face count of the mesh's integer list.
    std::string faces = xfiles::Binary("").Dword(2).Dword(3).Dword(0).Dword(1).Bytes();
    std::string huge = xfiles::Binary("").Dword(100000000).Dword(3).Dword(0).Dword(1).Bytes();
    binary_huge_faces = Replace(binary, faces, huge);
  }
  // Some cases need care. As an unsigned 32-bit count, -2 is 4294967294. "no faces" clears the
  // face count of both mesh and normals, so that a mismatch between them is not the reason for
  // refusal. The overlong binary list claims 0x40000000 integers: at four bytes each that is 2^32
  // bytes, which would wrap to 0 in 32-bit arithmetic.
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"header only", "xof 0302txt 0032"},
      {"no header", "Mesh { 3; }"},
      {"unknown format", Replace(quad, "txt ", "abc ")},
      {"unknown float size", Replace(quad, "0032", "0016")},
      {"cut in the middle", quad.substr(0, quad.size() / 2)},
      {"huge vertex count", Replace(quad, "  4;\n", "  4000000000;\n")},
      {"huge face count", Replace(quad, "  2;\n", "  1000000000;\n")},
      {"huge face size", Replace(quad, "3;0,1,2;,", "300000000;0,1,2;,")},
      {"count wrapping to a huge one", Replace(quad, "  2;\n", "  -2;\n")},
      {"face index past the vertices", Replace(quad, "3;2,1,3;;", "3;2,1,9;;")},
      {"face of no corners", Replace(quad, "3;2,1,3;;", "0;;")},
      {"normal index past the normals", Replace(quad, "3;0,0,0;; }", "3;0,0,4244635648;; }")},
      {"second material list in a mesh",
       Replace(quad, "  MeshNormals", "  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n  MeshNormals")},
      {"second normal list in a mesh",
       Replace(quad, "  MeshTextureCoords", "  MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n  MeshTextureCoords")},
      {"normal faces fewer than faces", Replace(quad, "2; 3;0,0,0;, 3;0,0,0;;", "1; 3;0,0,0;;")},
      {"normal face smaller than its face", Replace(quad, "3;0,0,0;, 3;0,0,0;;", "3;0,0,0;, 4;0,0,0,0;;")},
      {"texture coordinates fewer than vertices", Replace(quad, "MeshTextureCoords { 4; 0.0;0.0;,", "MeshTextureCoords { 3;")},
      {"face material past the list", Replace(quad, "2; 2; 0,1;;", "2; 2; 0,2;;")},
      {"face materials fewer than faces", Replace(quad, "2; 2; 0,1;;", "2; 0;")},
      {"reference to no material", Replace(quad, "   Material { 1.0;0.0;0.0;1.0;;", "   { Nowhere }\n   Material { 1.0;0.0;0.0;1.0;;")},
      {"numbers left over", Replace(quad, "3;2,1,3;;", "3;2,1,3;; 7;")},
      {"unclosed string", Replace(quad, "png\";", "png;")},
      {"material list without materials",
       "xof 0302txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
       "MeshMaterialList { 1; 1; 0;; Unknown { 1; } ; }\n}\n"},
      {"no faces", Replace(Replace(quad, "  2;\n  3;0,1,2;,\n  3;2,1,3;;\n", "  0;\n"),
                           "2; 3;0,0,0;, 3;0,0,0;;", "0;")},
      {"control character", Replace(quad, "Frame Root", "Frame\x01Root")},
      {"control character in a comment", Replace(quad, "// a quad", "// a\x0c quad")},
      {"compressed bomb", big_blocks},
      {"compressed block damaged", Replace(xfiles::Compress(quad), "CK", "CX")},
      {"binary cut short", binary.substr(0, binary.size() - 7)},
      {"binary huge face count", binary_huge_faces},
      {"binary list longer than the file", Replace(binary, xfiles::Binary("").Ints({4}).Bytes(),
                                                   xfiles::Binary("").Word(6).Dword(0x40000000).Dword(4).Bytes())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m3d::MeshData mesh;
    std::string error;
    // Checks in this loop are not fatal, so one file wrongly accepted does not hide the results of
    // the rest.
    EXPECT_FALSE(Load(c.file, &mesh, &error));
    EXPECT_FALSE(error.empty());
    // Quickly: the work is bounded by the file's size, whatever its counts claim. A bomb stops
    // within one block past the limit; the readers look at each byte a few times at most.
    m3d::PrepareWork work;
    std::string text;
    // Load has already shown the refusal; this second run is there for its work counters, and its
    // return value is deliberately left unchecked.
    m3d::PrepareX(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), &text, &error,
                  &work);
    EXPECT_LE(work.inflated_bytes, m3d::kMaxInflatedBytes + m3d::kCompressedBlockBytes);
    // Inflated bytes count as input because the readers go over the inflated text. The + 1 leaves
    // room for looking at the end of input: an empty file is allowed 8 looks, not 0.
    EXPECT_LE(work.looks, kLooksPerByte * (c.file.size() + work.inflated_bytes + 1));
  }
}

TEST(M3d, TheFileIsReadAsTheFormatMeansWhateverSpellingItUses) {
  std::string quad = xfiles::QuadText();
  // These spellings must all give the same quad. With sparse separators, six bare numbers are two
  // vertices, so values are assigned by count and not by punctuation. The enormous SkinWeights
  // count is harmless only because that object is skipped, whereas such counts in used lists are
  // refused. The reference to Red comes before its definition, so it cannot be resolved at the
  // point where it is read.
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      // "1,0" is two numbers of the matrix, not one with a decimal comma.
      {"integer reals", Replace(quad, "1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,5.0,1.0;;",
                                "1,0,0,0,0,1,0,0,0,0,1,0,0,0,5,1;;")},
      {"sparse separators", Replace(Replace(quad, "  -1.0;1.0;2.0;,\n  1.0;1.0;2.0;,",
                                            "  -1.0 1.0 2.0 1.0 1.0 2.0;;"),
                                    "3;0,1,2;,", "3 0 1 2")},
      {"templates, unknown objects and comments",
       Replace(quad, "Frame Root {",
               "template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n}\n"
               "Header { 1; 0; 1; }\n# a comment\nAnimationSet Walk { Animation { { Root } } }\n"
               "Frame Root {")},
      {"objects a mesh does not use, however damaged",
       Replace(quad, "  MeshNormals", "  SkinWeights { \"Root\"; 900000000; 0; }\n  MeshNormals")},
      {"a named material used by reference, defined after the mesh",
       Replace(quad, "   Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n",
               "   { Red }\n") +
           "Material Red { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m3d::MeshData mesh;
    std::string error;
    ASSERT_TRUE(Load(c.file, &mesh, &error)) << error;
    ExpectQuad(mesh);
  }
}

TEST(M3d, TheImporterIsHandedOnlyTextWrittenByOurReader) {
  std::string text, error;
  std::string binary = xfiles::QuadBinary();
  ASSERT_TRUE(m3d::PrepareX(reinterpret_cast<const uint8_t*>(binary.data()), binary.size(), &text,
                            &error))
      << error;
  // The 17 characters are the 16 of the header plus a newline; a binary input must come out
  // announced as text.
  EXPECT_EQ(text.compare(0, 17, "xof 0302txt 0032\n"), 0);
  // Every real has its decimal point, every list its exact count.
  EXPECT_NE(text.find("1.0,0.0,0.0,0.0,0.0,1.0"), std::string::npos) << text;
  // The vertex count must stand directly before the first vertex, whose z is still 2.0 here: the
  // frame's 5 has not been applied at this stage.
  EXPECT_NE(text.find("4;\n-1.0;1.0;2.0;,\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("template"), std::string::npos);
}

}  // namespace
