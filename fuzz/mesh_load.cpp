// fuzz-libs: qv_directx qv_base qv_platform
// Mesh files of arbitrary bytes (a file of the game folder or an archive entry) through the
// mesh loader: never crash or hang, and a loaded mesh only ever names vertices and materials
// it has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "directx/mesh_3d.h"
#include "fuzz_folder.h"
#include "platform/m3d.h"

// The importer leaks a little of some files it gives up on, inside its own code (which is not
// instrumented); the leak is a few hundred bytes per refused file, so it is not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzAppFolder("mesh");
  CMesh3D mesh(nullptr);
  if (mesh.LoadFromMemory("mesh\\fuzz.x", data, size) == 0) {
    if (mesh.GetMaterialCount() != 0 || mesh.GetMesh() != nullptr) std::abort();
    return 0;
  }
  const m3d::MeshData* m = mesh.GetMesh();
  if (m == nullptr || m->subsets.size() != mesh.GetMaterialCount() ||
      m->materials.size() != m->subsets.size()) {
    std::abort();
  }
  for (const auto& subset : m->subsets) {
    if (subset.size() % 3 != 0) std::abort();
    for (uint32_t index : subset) {
      if (index >= m->vertices.size()) std::abort();
    }
  }
  for (uint32_t i = 0; i < mesh.GetMaterialCount(); ++i) {
    if (mesh.GetMaterial(i).ambient != mesh.GetMaterial(i).diffuse) std::abort();
  }
  mesh.Render(0, 0, 0, 1, 1, 1, 0, 0, 0);
  return 0;
}
