// The one layering rule, checked over the source tree: a folder includes only itself and the
// folders below it (platform, base, then directx and script, then the four stg folders as one
// layer, then frontend, then app; tools stand on base and platform alone), only platform/
// includes the libraries under the engine, and each library and test program links only its
// folder's library and those below. Inside the stg layer the stage play stands on top: the
// world, the host and the player reach it only through its face.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QV_TEST_SOURCE_DIR;

// Each layer and the layers it may include, itself first. The test folders mirror them.
const std::map<std::string, std::set<std::string>>& Allowed() {
  static const std::map<std::string, std::set<std::string>> allowed = {
      {"platform", {"platform"}},
      {"base", {"base", "platform"}},
      {"directx", {"directx", "base", "platform"}},
      {"script", {"script", "base", "platform"}},
      {"stg", {"stg", "directx", "script", "base", "platform"}},
      {"frontend", {"frontend", "stg", "directx", "script", "base", "platform"}},
      {"app", {"app", "frontend", "stg", "directx", "script", "base", "platform"}},
      {"tools", {"tools", "base", "platform"}},
      // The replay digest tool is the engine run another way: it stands on all of it.
      {"tools/replay_digest",
       {"tools/replay_digest", "app", "frontend", "stg", "directx", "script", "base", "platform"}},
  };
  return allowed;
}

// The libraries of the layers.
const std::map<std::string, std::string>& LibraryLayers() {
  static const std::map<std::string, std::string> layers = {
      {"qv_platform", "platform"}, {"qv_base", "base"},     {"qv_directx", "directx"},
      {"qv_script", "script"},     {"qv_stg", "stg"},       {"qv_frontend", "frontend"},
      {"qv_app", "app"},           {"qv_nexo", "tools"},    {"qv_archiver", "tools"},
  };
  return layers;
}

// Breaks of the rule that their owners are still to mend; each must still occur, so the list
// only shrinks. (the folder or program that breaks it, the layer or header it reaches)
const std::set<std::pair<std::string, std::string>>& KnownBreaks() {
  static const std::set<std::pair<std::string, std::string>> breaks = {
  };
  return breaks;
}

// The layer of a path relative to the root ("stg/world/x.h", "tests/app/x.cpp"); "" for none.
std::string LayerOf(const std::string& relative) {
  std::string path = relative;
  if (path.rfind("tests/", 0) == 0) path = path.substr(6);
  if (path.rfind("tools/replay_digest/", 0) == 0) return "tools/replay_digest";
  const std::string first = path.substr(0, path.find('/'));
  return Allowed().count(first) != 0 ? first : "";
}

// The folder of a file as the known breaks name it ("tests/stg/play").
std::string FolderOf(const std::string& relative) {
  return fs::path(relative).parent_path().generic_string();
}

// The folders of stg/ below the stage play, which reach the play only through its face
// CSTGPlayState (stg/host/stg_play_state.h), never through stg/play. Their tests may stage a
// real play.
constexpr const char* kBelowThePlay[] = {"stg/world/", "stg/host/", "stg/player/"};
constexpr const char* kThePlay = "stg/play/";

// What an include of `target` by the engine file `relative` breaks inside the stg layer: ""
// when nothing.
std::string CheckStgInclude(const std::string& relative, const std::string& target) {
  if (target.rfind(kThePlay, 0) != 0) return "";
  for (const char* below : kBelowThePlay) {
    if (relative.rfind(below, 0) == 0) {
      return "an include of stg/play below the play (its face is stg/host/stg_play_state.h)";
    }
  }
  return "";
}

constexpr const char* kTestSupport = "support/";

struct Finding {
  std::string where;  // file:line, or the program
  std::string what;
};

// What an include line of a file in `layer` breaks: "" when nothing. Quoted includes name a
// folder of the tree (a test may name a test helper of its layer's tests folder the same way,
// with or without "tests/"); a bare name is the file's own folder.
std::string CheckInclude(const std::string& layer, const std::string& target) {
  if (target.find('/') == std::string::npos) return "";
  if (target.rfind("../", 0) == 0 || target.find("/../") != std::string::npos) {
    return "an include that climbs out of its folder";
  }
  const std::string to = LayerOf(target);
  if (to.empty()) return "an include of no folder of the engine";
  if (Allowed().at(layer).count(to) == 0) return "an include of " + to;
  return "";
}

// The headers of the libraries the platform layer stands on: only platform/ includes them.
bool IsPlatformLibraryHeader(const std::string& header) {
  static const char* const kPrefixes[] = {
      "SDL",    "GL/",     "epoxy/", "gtk/",     "gdk/",     "glib",  "gio/",       "pango",
      "cairo",  "X11/",    "fluidsynth", "mpg123", "assimp/", "zlib.h", "iconv.h", "vorbis/",
      "ogg/",   "fontconfig/", "ft2build", "freetype"};
  for (const char* p : kPrefixes) {
    if (header.rfind(p, 0) == 0) return true;
  }
  return false;
}

// Every source and header of the layers' folders and their tests, relative to the root.
std::vector<std::string> TreeFiles() {
  std::vector<std::string> files;
  for (const std::string top : {"platform", "base", "directx", "script", "stg", "frontend", "app",
                                "tools", "tests"}) {
    for (const auto& e : fs::recursive_directory_iterator(kRoot / top)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inc")) continue;
      files.push_back(fs::relative(e.path(), kRoot).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct TreeReport {
  std::vector<Finding> includes, libraries;
  std::set<std::pair<std::string, std::string>> breaks_seen;
};

TreeReport ScanTree() {
  static const std::regex kQuoted(R"re(^\s*#\s*include\s+"([^"]+)")re");
  static const std::regex kAngled(R"(^\s*#\s*include\s+<([^>]+)>)");
  TreeReport report;
  for (const std::string& file : TreeFiles()) {
    const std::string layer = LayerOf(file);
    if (layer.empty()) continue;  // tests/support and the top of tests/
    const bool is_test = file.rfind("tests/", 0) == 0;
    std::ifstream in(kRoot / file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::smatch m;
      const std::string where = file + ":" + std::to_string(n);
      if (std::regex_search(line, m, kQuoted)) {
        // The tests' own support (tests/support: the test entry, the programs tests start)
        // stands below every folder's tests.
        if (is_test && m[1].str().rfind(kTestSupport, 0) == 0) continue;
        std::string broken = CheckInclude(layer, m[1]);
        if (broken.empty() && !is_test) broken = CheckStgInclude(file, m[1]);
        if (broken.empty()) continue;
        const auto known = std::make_pair(FolderOf(file), LayerOf(m[1]));
        if (KnownBreaks().count(known) != 0) {
          report.breaks_seen.insert(known);
        } else {
          report.includes.push_back({where, broken + " (\"" + m[1].str() + "\")"});
        }
      } else if (!is_test && layer != "platform" && std::regex_search(line, m, kAngled) &&
                 IsPlatformLibraryHeader(m[1])) {
        const auto known = std::make_pair(FolderOf(file), m[1].str());
        if (KnownBreaks().count(known) != 0) {
          report.breaks_seen.insert(known);
        } else {
          report.libraries.push_back({where, "<" + m[1].str() + "> outside platform/"});
        }
      }
    }
  }
  return report;
}

std::string Describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) out += f.where + ": " + f.what + "\n";
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The words of a CMake argument list with the ${NAME} of earlier set() lines expanded.
std::vector<std::string> Words(const std::string& text,
                               const std::map<std::string, std::vector<std::string>>& vars) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) {
    static const std::regex kVar(R"(^\$\{(\w+)\}$)");
    std::smatch m;
    if (std::regex_match(w, m, kVar) && vars.count(m[1]) != 0) {
      const auto& v = vars.at(m[1]);
      out.insert(out.end(), v.begin(), v.end());
    } else {
      out.push_back(w);
    }
  }
  return out;
}

// The set() lines of a CMake file (comments removed), added to `vars`.
void ReadSets(const std::string& text, std::map<std::string, std::vector<std::string>>* vars) {
  static const std::regex kSet(R"(\bset\((\w+)\s+([^)]*)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kSet); it != std::sregex_iterator();
       ++it) {
    (*vars)[(*it)[1]] = Words((*it)[2], *vars);
  }
}

std::string WithoutComments(const std::string& text) {
  static const std::regex kComment("#[^\n]*");
  return std::regex_replace(text, kComment, "");
}

// What a list of libraries linked by a program or library of `layer` breaks.
void CheckLinks(const std::string& who, const std::string& layer,
                const std::vector<std::string>& libs, std::vector<Finding>* findings,
                std::set<std::pair<std::string, std::string>>* breaks_seen) {
  for (const std::string& lib : libs) {
    auto it = LibraryLayers().find(lib);
    if (it == LibraryLayers().end() || Allowed().at(layer).count(it->second) != 0) continue;
    const auto known = std::make_pair(who, it->second);
    if (KnownBreaks().count(known) != 0) {
      breaks_seen->insert(known);
    } else {
      findings->push_back({who, "links " + lib});
    }
  }
}

// The checker itself, on a table of include lines.
TEST(Layering, TheRuleAsATable) {
  struct Row {
    const char* layer;
    const char* include;
    bool ok;
  } rows[] = {
      {"script", "base/real_to_int.h", true},
      {"script", "directx/direct_sound.h", false},
      {"directx", "script/kw_value.h", false},
      {"base", "platform/fs.h", true},
      {"platform", "base/file.h", false},
      {"stg", "stg/world/stg_object_base.h", true},
      {"stg", "app/system.h", false},
      {"frontend", "stg/play/stg_system.h", true},
      {"frontend", "app/system.h", false},
      {"app", "frontend/title.h", true},
      {"tools", "platform/cp932.h", true},
      {"tools", "directx/direct_graphics.h", false},
      {"directx", "tests/directx/graphics_fixture.h", true},
      {"directx", "tests/app/fakes.h", false},
      {"app", "../secret.h", false},
      {"app", "vendor/x.h", false},
      {"app", "fakes.h", true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CheckInclude(r.layer, r.include).empty(), r.ok) << r.layer << " -> " << r.include;
  }
  struct StgRow {
    const char* file;
    const char* include;
    bool ok;
  } stg_rows[] = {
      {"stg/world/boss_overlay.cpp", "stg/play/stg_system.h", false},
      {"stg/host/object_builtins.cpp", "stg/play/boss_step_list.h", false},
      {"stg/player/player_base.cpp", "stg/play/stg_system.h", false},
      {"stg/world/boss_overlay.cpp", "stg/host/stg_play_state.h", true},
      {"stg/world/enemy_script_w.cpp", "stg/player/stg_task_shot.h", true},
      {"stg/play/stg_system.cpp", "stg/world/stg_task_enemy.h", true},
      {"stg/play/stg_system.cpp", "stg/play/hud.h", true},
      {"frontend/stg_continue.cpp", "stg/play/stg_system.h", true},
  };
  for (const StgRow& r : stg_rows) {
    EXPECT_EQ(CheckStgInclude(r.file, r.include).empty(), r.ok) << r.file << " -> " << r.include;
  }
  EXPECT_EQ(LayerOf("tests/stg/play/hud_test.cpp"), "stg");
  EXPECT_EQ(LayerOf("tests/support/test_main.cpp"), "");
  EXPECT_TRUE(IsPlatformLibraryHeader("SDL2/SDL.h"));
  EXPECT_TRUE(IsPlatformLibraryHeader("zlib.h"));
  EXPECT_FALSE(IsPlatformLibraryHeader("string"));
}

TEST(Layering, EachFolderIncludesOnlyItselfAndTheFoldersBelow) {
  const TreeReport report = ScanTree();
  EXPECT_TRUE(report.includes.empty()) << Describe(report.includes);
  EXPECT_TRUE(report.libraries.empty()) << Describe(report.libraries);
  for (const auto& known : KnownBreaks()) {
    if (known.first.rfind("tests/", 0) != 0 && known.first.find('/') == std::string::npos) continue;
    EXPECT_EQ(report.breaks_seen.count(known), 1u)
        << known.first << " no longer reaches " << known.second << ": drop it from KnownBreaks";
  }
}

TEST(Layering, EachLibraryAndTestProgramLinksItsFolderAndTheFoldersBelow) {
  std::vector<Finding> findings;
  std::set<std::pair<std::string, std::string>> breaks_seen;
  std::map<std::string, std::vector<std::string>> vars;
  ReadSets(WithoutComments(ReadFile(kRoot / "cmake/QvLar.cmake")), &vars);

  // The folder libraries: qv_folder_lib(<target> DEPS ...) in each folder's CMakeLists.txt.
  static const std::regex kLib(R"(qv_folder_lib\((\w+)\s+([^)]*)\))");
  int libraries = 0;
  for (const auto& e : fs::recursive_directory_iterator(kRoot)) {
    const std::string rel = fs::relative(e.path(), kRoot).generic_string();
    if (e.path().filename() != "CMakeLists.txt" || LayerOf(rel).empty() ||
        rel.rfind("tests/", 0) == 0) {
      continue;
    }
    const std::string text = WithoutComments(ReadFile(e.path()));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kLib);
         it != std::sregex_iterator(); ++it, ++libraries) {
      std::vector<std::string> words = Words((*it)[2], vars);
      std::vector<std::string> deps;
      bool in_deps = false;
      for (const std::string& w : words) {
        if (w == "DEPS" || w == "EXCLUDE") {
          in_deps = w == "DEPS";
        } else if (in_deps) {
          deps.push_back(w);
        }
      }
      CheckLinks((*it)[1], LibraryLayers().at((*it)[1]), deps, &findings, &breaks_seen);
    }
  }
  EXPECT_GE(libraries, 8);

  // The test programs: qv_folder_tests(<name> <folder> [LIBS ...]); without LIBS a program
  // links the whole engine. Links added afterwards count too.
  const std::string tests = WithoutComments(ReadFile(kRoot / "tests/CMakeLists.txt"));
  ReadSets(tests, &vars);
  static const std::regex kTests(R"(qv_folder_tests\((\w+)\s+([\w/]+)\s*([^)]*)\))");
  static const std::regex kExtra(R"(target_link_libraries\(\s*test_(\w+)\s+PRIVATE\s+([^)]*)\))");
  std::map<std::string, std::string> program_layers;
  for (auto it = std::sregex_iterator(tests.begin(), tests.end(), kTests);
       it != std::sregex_iterator(); ++it) {
    const std::string program = "test_" + (*it)[1].str();
    const std::string layer = LayerOf((*it)[2]);
    ASSERT_FALSE(layer.empty()) << program;
    program_layers[(*it)[1]] = layer;
    std::vector<std::string> libs = Words((*it)[3], vars);
    if (!libs.empty() && libs.front() == "LIBS") {
      libs.erase(libs.begin());
    } else {
      libs = vars["QV_ENGINE_LIBS"];
    }
    // Its own folder's library is among them (the tools' library is qv_archiver).
    const bool own = std::any_of(libs.begin(), libs.end(), [&](const std::string& l) {
      return LibraryLayers().count(l) != 0 && LibraryLayers().at(l) == layer;
    });
    EXPECT_TRUE(own) << program << " does not link its folder's library";
    CheckLinks(program, layer, libs, &findings, &breaks_seen);
  }
  EXPECT_GE(program_layers.size(), 8u);
  for (auto it = std::sregex_iterator(tests.begin(), tests.end(), kExtra);
       it != std::sregex_iterator(); ++it) {
    if (program_layers.count((*it)[1]) == 0) continue;
    CheckLinks("test_" + (*it)[1].str(), program_layers[(*it)[1]], Words((*it)[2], vars), &findings,
               &breaks_seen);
  }
  EXPECT_TRUE(findings.empty()) << Describe(findings);
  for (const auto& known : KnownBreaks()) {
    if (known.first.rfind("test_", 0) != 0) continue;
    EXPECT_EQ(breaks_seen.count(known), 1u)
        << known.first << " no longer reaches " << known.second << ": drop it from KnownBreaks";
  }
}

}  // namespace
