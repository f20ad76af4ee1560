#include "platform/m3d.h"

#include <assimp/material.h>
#include <assimp/mesh.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <exception>
#include <limits>

#include "platform/m3d_check.h"

namespace m3d {

namespace {

// The importer's right-handed conversion (z, v and the winding) is undone, so the vertices are
// the file's own; the frame hierarchy is flattened into world positions, as one loaded mesh has
// always been.
constexpr unsigned kImportSteps = aiProcess_Triangulate | aiProcess_ConvertToLeftHanded |
                                  aiProcess_PreTransformVertices |
                                  aiProcess_JoinIdenticalVertices |
                                  aiProcess_ValidateDataStructure;

// The kinds the importer files a material's texture under (it guesses from the file name); a
// material's one texture is whichever it filed first.
const aiTextureType kTextureKinds[] = {
    aiTextureType_DIFFUSE,  aiTextureType_SPECULAR,     aiTextureType_AMBIENT,
    aiTextureType_EMISSIVE, aiTextureType_HEIGHT,       aiTextureType_NORMALS,
    aiTextureType_SHININESS, aiTextureType_OPACITY,     aiTextureType_DISPLACEMENT,
    aiTextureType_LIGHTMAP, aiTextureType_REFLECTION,   aiTextureType_UNKNOWN,
};

gfx::ColorValue Color(const aiMaterial* m, const char* key, unsigned type, unsigned index,
                      float default_alpha) {
  aiColor4D c(0.0f, 0.0f, 0.0f, default_alpha);
  if (aiGetMaterialColor(m, key, type, index, &c) != aiReturn_SUCCESS) {
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  return {c.r, c.g, c.b, c.a};
}

MeshMaterial ConvertMaterial(const aiMaterial* m) {
  MeshMaterial out;
  out.material.diffuse = Color(m, AI_MATKEY_COLOR_DIFFUSE, 1.0f);
  out.material.ambient = Color(m, AI_MATKEY_COLOR_AMBIENT, 1.0f);
  out.material.specular = Color(m, AI_MATKEY_COLOR_SPECULAR, 1.0f);
  out.material.emissive = Color(m, AI_MATKEY_COLOR_EMISSIVE, 1.0f);
  float power = 0.0f;
  if (aiGetMaterialFloat(m, AI_MATKEY_SHININESS, &power) == aiReturn_SUCCESS) {
    out.material.power = power;
  }
  for (aiTextureType kind : kTextureKinds) {
    aiString name;
    if (m->GetTexture(kind, 0, &name) == aiReturn_SUCCESS && name.length > 0) {
      out.texture_file.assign(name.data, name.length);
      break;
    }
  }
  return out;
}

bool Convert(const aiScene* scene, MeshData* out, std::string* error) {
  MeshData mesh;
  for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
    mesh.materials.push_back(ConvertMaterial(scene->mMaterials[i]));
  }
  mesh.subsets.resize(mesh.materials.size());
  size_t triangles = 0;
  for (unsigned k = 0; k < scene->mNumMeshes; ++k) {
    const aiMesh* part = scene->mMeshes[k];
    if (part->mMaterialIndex >= mesh.subsets.size()) {
      *error = "a mesh names a material that does not exist";
      return false;
    }
    if (mesh.vertices.size() + part->mNumVertices > std::numeric_limits<uint32_t>::max()) {
      *error = "too many vertices";
      return false;
    }
    uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    for (unsigned v = 0; v < part->mNumVertices; ++v) {
      gfx::MeshVertex mv{};
      mv.x = part->mVertices[v].x;
      mv.y = part->mVertices[v].y;
      mv.z = part->mVertices[v].z;
      // A file without normals is lit as if every normal were 0 (ambient and emissive only).
      if (part->mNormals != nullptr) {
        mv.nx = part->mNormals[v].x;
        mv.ny = part->mNormals[v].y;
        mv.nz = part->mNormals[v].z;
      }
      if (part->mTextureCoords[0] != nullptr) {
        mv.u = part->mTextureCoords[0][v].x;
        mv.v = part->mTextureCoords[0][v].y;
      }
      mesh.vertices.push_back(mv);
    }
    std::vector<uint32_t>& list = mesh.subsets[part->mMaterialIndex];
    for (unsigned f = 0; f < part->mNumFaces; ++f) {
      const aiFace& face = part->mFaces[f];
      // The importer turns a face with a corner past the vertices into a line or a point:
      // damage.
      if (face.mNumIndices != 3) {
        *error = "a face names a vertex that does not exist";
        return false;
      }
      for (unsigned c = 0; c < 3; ++c) {
        if (face.mIndices[c] >= part->mNumVertices) {
          *error = "a face names a vertex that does not exist";
          return false;
        }
        list.push_back(base + face.mIndices[c]);
      }
      ++triangles;
    }
  }
  if (triangles == 0) {
    *error = "the file holds no triangle";
    return false;
  }
  *out = std::move(mesh);
  return true;
}

}  // namespace

bool LoadX(const uint8_t* data, size_t size, MeshData* out, std::string* error) {
  std::string text;
  if (!PrepareX(data, size, &text, error)) return false;
  try {
    Assimp::Importer importer;
    // The importer's own log stays the null logger: its findings come back as the error text.
    const aiScene* scene =
        importer.ReadFileFromMemory(text.data(), text.size(), kImportSteps, "x");
    if (scene == nullptr) {
      *error = importer.GetErrorString();
      if (error->empty()) *error = "the importer refused the file";
      return false;
    }
    if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
      *error = "the file is incomplete";
      return false;
    }
    return Convert(scene, out, error);
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}

}  // namespace m3d
