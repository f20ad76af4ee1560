// From the title to the list of all scripts with 1,000 scripts under script\ (in ten folders,
// 100 of them inside one archive): the list's construction, which scans the tree, reads or
// reuses the script index, sorts and renders one text texture per script, on the real GL device
// under Xvfb. Cold: no script_index.dat, every file read; warm: the index of the scan before.
// Goals: warm under 300 ms, cold under 2 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/system.h"
#include "base/error_log.h"
#include "base/task_id.h"
#include "directx/direct_graphics.h"
#include "directx/text_texture.h"
#include "directx/texture_list.h"
#include "frontend/select_script_list.h"
#include "platform/app_dir.h"

namespace {

constexpr int kScripts = 1000;
constexpr int kInArchive = 100;

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string ScriptText(int i) {
  return "#Quillvane[" + std::string(i % 3 == 0 ? "Single" : i % 3 == 1 ? "Plural" : "Stage") +
         "]\n#Title[Script number " + std::to_string(i) + "]\n#Text[A script of the benchmark.]\n"
         "#ScriptVersion[2]\n#Player[FREE]\n\nscript_enemy_main {\n  @Initialize { SetLife(1000); }\n"
         "  @MainLoop { }\n}\n" + std::string(2000, ' ');
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

struct Scene {
  Scene() {
    char templ[] = "/tmp/qv_bench_lists_XXXXXX";
    root = mkdtemp(templ);
    for (int i = 0; i < kScripts - kInArchive; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "script/folder%d/s%04d.txt", i % 10, i);
      WriteFile(root / name, ScriptText(i));
    }
    // A PACK_FILE archive of plain entries.
    std::string table, data;
    const uint32_t table_size = kInArchive * (4 + 10 + 8);
    uint32_t offset = 14 + table_size;
    for (int i = 0; i < kInArchive; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "a%04d.txt", i);
      const std::string text = ScriptText(kScripts - kInArchive + i);
      table += Le32(10) + name + std::string(1, '\0') + Le32(offset) + Le32(text.size());
      offset += static_cast<uint32_t>(text.size());
      data += text;
    }
    WriteFile(root / "script/pack.dat",
              std::string("PACK_FILE\0", 10) + Le32(kInArchive) + table + data);
    plat::SetAppDirectory(root.string());

    log = std::make_unique<CError>();
    graphics = std::make_unique<CDirectGraphics>();
    ok = graphics->Initialize("bench", 0, 640, 480) == 1;
    if (!ok) return;
    g_pDirectGraphics = graphics.get();
    textures = std::make_unique<CTextureList>(graphics.get(), 1);
    g_pTextureList = textures.get();
    text = std::make_unique<CTextTexture>(graphics.get());
    g_pTextTexture = text.get();
    system = std::make_unique<CSystem>();
  }
  ~Scene() {
    system.reset();
    g_pTextTexture = nullptr;
    text.reset();
    g_pTextureList = nullptr;
    textures.reset();
    g_pDirectGraphics = nullptr;
    graphics.reset();
    std::filesystem::remove_all(root);
  }
  // One list of all scripts made and deleted; the number of scripts it listed.
  size_t MakeList() {
    CSelectScriptA_All list(CSelectScriptA_Base::kListAll);
    return list.m_entries.size();
  }

  std::filesystem::path root;
  std::unique_ptr<CError> log;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
  std::unique_ptr<CTextTexture> text;
  std::unique_ptr<CSystem> system;
  bool ok = false;
};

Scene* g_scene = nullptr;
Scene& TheScene() {
  if (g_scene == nullptr) g_scene = new Scene;
  return *g_scene;
}

void BM_ListOfAllScriptsColdIndex(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  size_t listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(s.root / "script_index.dat");
    state.ResumeTiming();
    listed = s.MakeList();
  }
  state.counters["scripts"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListOfAllScriptsColdIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListOfAllScriptsWarmIndex(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  s.MakeList();  // writes the index
  size_t listed = 0;
  for (auto _ : state) listed = s.MakeList();
  state.counters["scripts"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListOfAllScriptsWarmIndex)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
