#include "directx/mesh_3d.h"

#include "base/error_log.h"
#include "base/file.h"
#include "base/file_name.h"
#include "base/pack_file.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_quad.h"
#include "directx/texture_data.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kLoaded = "3DMeshファイルを読み込みました[%s]";
constexpr const char* kDeleted = "3DMeshファイルを削除しました[%s]";
constexpr const char* kNotLoaded = "3DMeshファイルを読み込めません[%s](%s)";
}  // namespace texts

// The colour key of a mesh's textures: opaque black is see-through.
constexpr uint32_t kTextureColorKey = 0xFF000000u;

void LogNotLoaded(const std::string& path, const std::string& why) {
  LogLine(FormatString(cp932::Lit(texts::kNotLoaded).c_str(), path.c_str(), why.c_str()));
}

// The whole file from disk; false when it is not there, cannot be read or is too large to be a
// mesh (then *why says so).
bool ReadDiskFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
  CFile file;
  if (!file.Open(path)) {
    *why = "file not found";
    return false;
  }
  uint32_t size = file.GetSize();
  if (size > m3d::kMaxFileBytes) {
    *why = "mesh file larger than the limit";
    return false;
  }
  bytes->resize(size);
  if (file.Read(bytes->data(), size) != size) {
    *why = "file unreadable";
    return false;
  }
  return true;
}

}  // namespace

CMesh3D::CMesh3D(CDirectGraphics* graphics) : m_pGraphics(graphics) {}

CMesh3D::~CMesh3D() {
  Clear();
  LogLine(FormatString(cp932::Lit(texts::kDeleted).c_str(), m_path.c_str()));
}

void CMesh3D::Clear() {
  m_textures.clear();
  m_materials.clear();
  m_mesh.reset();
  m_materialCount = 0;
}

int CMesh3D::Load(const std::string& path) {
  m_path = path;
  std::vector<uint8_t> bytes;
  std::string why;
  if (ReadDiskFile(plat::AppDirectory() + path, &bytes, &why)) {
    if (LoadFromMemory(path, bytes.data(), bytes.size()) == 1) {
      LogLine(FormatString(cp932::Lit(texts::kLoaded).c_str(), path.c_str()));
      return 1;
    }
  }
  return LoadFromArchive(path);
}

int CMesh3D::LoadFromArchive(const std::string& path) {
  m_path = path;
  CPackFile archive;
  std::string why;
  if (!archive.Open(plat::AppDirectory() + m_archiveName)) {
    why = "archive not found";
  } else if (!archive.LoadEntry(path)) {
    why = archive.IsEntryDamaged() ? "archive entry damaged" : "not in the archive";
  } else {
    // A damaged entry has been logged with its reason.
    int loaded = LoadFromMemory(path, archive.GetEntryData(), archive.GetEntrySize());
    archive.Close();
    if (loaded == 1) LogLine(FormatString(cp932::Lit(texts::kLoaded).c_str(), path.c_str()));
    return loaded;
  }
  archive.Close();
  Clear();
  LogNotLoaded(path, why);
  return 0;
}

int CMesh3D::LoadFromMemory(const std::string& path, const uint8_t* data, size_t size) {
  Clear();
  m_path = path;
  auto mesh = std::make_unique<m3d::MeshData>();
  std::string why;
  if (!m3d::LoadX(data, size, mesh.get(), &why)) {
    LogNotLoaded(path, why);
    return 0;
  }
  m_materialCount = static_cast<uint32_t>(mesh->materials.size());
  m_textures.resize(m_materialCount);
  std::string folder = GetFileDirectory(path);
  for (uint32_t i = 0; i < m_materialCount; ++i) {
    const m3d::MeshMaterial& source = mesh->materials[i];
    gfx::Material material = source.material;
    // Kept: every subset is as bright in the ambient light as in the diffuse light.
    material.ambient = material.diffuse;
    m_materials.push_back(material);
    if (source.texture_file.empty()) continue;
    // A texture that does not load stays without an image: its subset draws untextured.
    m_textures[i] = std::make_unique<CTextureData>(m_pGraphics);
    m_textures[i]->LoadFromFile(folder + GetFileNameWithExtension(source.texture_file),
                                kTextureColorKey, gfx::kFmtA8R8G8B8);
  }
  m_mesh = std::move(mesh);
  return 1;
}

void CMesh3D::Render(float x, float y, float z, float scale_x, float scale_y, float scale_z,
                     int32_t angle1, int32_t angle2, int32_t angle3) {
  gfx::Device* device = m_pGraphics != nullptr ? m_pGraphics->GetDevice() : nullptr;
  if (device == nullptr || m_mesh == nullptr || m_materialCount == 0) return;
  dxm::Matrix world = SpriteTransform(scale_x, scale_y, scale_z, static_cast<float>(angle1),
                                      static_cast<float>(angle2), static_cast<float>(angle3), x,
                                      y, z);
  device->SetTransform(gfx::kTsWorld, world);
  device->SetTexture(0, nullptr);
  const std::vector<gfx::MeshVertex>& vertices = m_mesh->vertices;
  for (uint32_t i = 0; i < m_materialCount; ++i) {
    device->SetMaterial(m_materials[i]);
    // Kept: a subset without a texture draws with the one the subset before it left set.
    if (m_textures[i] != nullptr) device->SetTexture(0, m_textures[i]->GetTexture());
    const std::vector<uint32_t>& indices = m_mesh->subsets[i];
    if (indices.empty()) continue;
    device->DrawIndexedPrimitiveUP(gfx::kPtTriangleList, static_cast<int>(indices.size() / 3),
                                   indices.data(), vertices.data(),
                                   static_cast<int>(vertices.size()));
  }
}
