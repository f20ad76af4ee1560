// What the mesh importer is handed: every .x file is turned into a text file whose counts are
// bounded by what follows them. The importer reserves memory for a vertex or face count before
// it reads the elements (and reads past the end of a binary file as zeros), so a few hostile
// bytes could make it reserve gigabytes or loop for minutes; compressed files are inflated here
// under a limit, and binary files are translated by our own strict reader.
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
// A binary file's numbers grow when written as text; past this the file is refused.
constexpr size_t kMaxTextBytes = size_t{64} << 20;

// The text .x file for the importer: the file itself when it is text, else inflated and/or
// translated. False, with the reason, for data that is no .x file, is damaged or exceeds the
// limits.
bool PrepareX(const uint8_t* data, size_t size, std::string* text, std::string* error);

// The parts of PrepareX (also tested on their own).
// Every vertex, face, coordinate, colour, weight and key count of a text file (after its
// header line) against the number of words that follow it; false names the first that is
// larger than the file could hold.
bool CheckTextCounts(const std::string& text, std::string* error);
// A binary body (after the header) as text (header line included): the frames, their
// transforms, meshes with normals, texture coordinates, vertex colours and material lists,
// materials and texture file names; other objects and every template are left out. False for
// a body that does not read as those objects.
bool BinaryToText(const uint8_t* body, size_t size, int float_bits, std::string* text,
                  std::string* error);

}  // namespace m3d
