// The 3-D mesh: a DirectX .x file with its materials and textures, loaded from the application
// folder or from one named PACK_FILE archive, and drawn lit with a world transform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_types.h"
#include "platform/m3d.h"

class CDirectGraphics;
class CTextureData;

class CMesh3D {
 public:
  // Empty names, no mesh, no materials.
  explicit CMesh3D(CDirectGraphics* graphics);
  // Deletes its textures and logs the deletion with the path.
  ~CMesh3D();
  CMesh3D(const CMesh3D&) = delete;
  CMesh3D& operator=(const CMesh3D&) = delete;

  // The archive (relative to the application folder) searched when the file is not on disk.
  void SetArchiveName(const std::string& name) { m_archiveName = name; }
  // The file under the application folder + path, else the entry of the path's file name in
  // the archive. 1 when loaded; 0 when it is in neither place or is no usable mesh (then
  // logged, and the mesh stays empty: Render draws nothing).
  int Load(const std::string& path);
  // The archive step of Load alone; 1 or 0.
  int LoadFromArchive(const std::string& path);
  // What both take the file's bytes to: the mesh, its materials (ambient = diffuse) and its
  // textures, looked for under the path's folder. 1, or 0 with the mesh left empty.
  int LoadFromMemory(const std::string& path, const uint8_t* data, size_t size);

  // World = scaling x rotation (yaw, pitch, roll in degrees) x translation; each subset with its
  // material and, when it has one, its texture. Lighting, fog and camera are the caller's.
  void Render(float x, float y, float z, float scale_x, float scale_y, float scale_z,
              int32_t angle1, int32_t angle2, int32_t angle3);

  const std::string& GetPath() const { return m_path; }
  uint32_t GetMaterialCount() const { return m_materialCount; }
  const gfx::Material& GetMaterial(size_t i) const { return m_materials[i]; }
  // Null where the material names no texture.
  CTextureData* GetTexture(size_t i) const { return m_textures[i].get(); }
  const m3d::MeshData* GetMesh() const { return m_mesh.get(); }

 private:
  void Clear();

  CDirectGraphics* m_pGraphics;
  std::string m_path;
  std::string m_archiveName;
  uint32_t m_materialCount = 0;
  // Vertices and one triangle list per material; null while nothing is loaded.
  std::unique_ptr<m3d::MeshData> m_mesh;
  std::vector<gfx::Material> m_materials;
  // Owned; not entered in the texture list.
  std::vector<std::unique_ptr<CTextureData>> m_textures;
};
