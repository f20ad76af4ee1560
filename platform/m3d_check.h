// What the mesh importer is handed: every .x file, text, binary or compressed, is read by our
// own strict reader and written out again as plain text of the objects a mesh is made of, each
// checked against the others. The importer itself reserves memory for counts before it reads
// the elements, reads indices unchecked and fails on odd structures, so it only ever sees text
// we wrote; compressed files are inflated here under a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace m3d {

// The 16-byte header: "xof ", the version ("0302" or "0303"), the format ("txt ", "bin ",
// "tzip" or "bzip") and the float size ("0032" or "0064").
constexpr size_t kHeaderBytes = 16;
// Output of one block of a compressed file (what the importer has always allowed).
constexpr size_t kCompressedBlockBytes = 32786;
// Numbers grow when written out as text; past this the file is refused.
constexpr size_t kMaxTextBytes = size_t{64} << 20;

// What PrepareX did for one file: the bytes it inflated and its readers' looks at tokens (both
// passes of the translation). Hostile files must cost work in proportion to their size, never
// to the counts they claim.
struct PrepareWork {
  size_t inflated_bytes = 0;
  size_t looks = 0;
};

// The text .x file for the importer: the file itself when it is text, else inflated and/or
// translated. False, with the reason, for data that is no .x file, is damaged or exceeds the
// limits. `work`, when given, is filled in either way.
bool PrepareX(const uint8_t* data, size_t size, std::string* text, std::string* error,
              PrepareWork* work = nullptr);

// The reading and writing of PrepareX for a body after its header (inflated already): the
// frames and their transforms, meshes with normals, texture coordinates, vertex colours and
// material lists, materials and texture file names; other objects and every template are left
// out. False, with the reason, for a body that does not read as those objects or whose indices
// name elements that do not exist.
bool TranslateX(const uint8_t* body, size_t size, bool binary, int float_bits,
                std::string* text, std::string* error, size_t* looks = nullptr);

}  // namespace m3d
