// DirectX ".x" meshes from memory (text, binary and MSZIP-compressed files) as the engine draws
// them: one vertex array with position, normal and texture coordinates in the file's own
// left-handed coordinates, the frame transforms applied, and one triangle list per material.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx_types.h"

namespace m3d {

// No mesh file larger than this is read: the engine's scenery is a few hundred kilobytes, and
// the importer's memory grows with the file it reads.
constexpr size_t kMaxFileBytes = size_t{16} << 20;
// Decompressed size of a compressed file; the same reason.
constexpr size_t kMaxInflatedBytes = size_t{32} << 20;

struct MeshMaterial {
  // As the file gives them; the ambient colour stays 0 (the file has none).
  gfx::Material material;
  // The file name the material names, as written (code page 932 bytes); empty for none.
  std::string texture_file;
};

struct MeshData {
  std::vector<gfx::MeshVertex> vertices;
  std::vector<MeshMaterial> materials;
  // One triangle list per material (three indices into vertices per triangle), in the faces'
  // order in the file; a material no face uses has an empty list.
  std::vector<std::vector<uint32_t>> subsets;
};

// Reads a whole .x file held in memory. False, with a reason in *error (in English, for the
// log), for data that is no .x mesh, is damaged, is larger than the limits or holds no
// triangle.
bool LoadX(const uint8_t* data, size_t size, MeshData* out, std::string* error);

}  // namespace m3d
