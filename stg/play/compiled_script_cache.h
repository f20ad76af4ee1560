// The play's compiled scripts: for each script file, its named blocks with their texts and
// compiled engines. Blocks are immutable once made and shared: the cache and every object that
// runs a block hold it, so emptying the cache never frees a block still running.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace kw {
class script_engine;
}

struct ScriptBlock {
  static constexpr int32_t kShot = 0;
  static constexpr int32_t kEnemy = 1;
  static constexpr int32_t kEvent = 2;

  int32_t kind = kShot;
  std::string text;        // between the block's braces, "#include_function" expanded
  int32_t lineOffset = 0;  // line of the block's opening brace in the file's text
  // Shot and enemy blocks are compiled here; event blocks are not.
  std::shared_ptr<kw::script_engine> engine;
  std::string filePath;    // empty for the blocks of a stage file
};

using ScriptBlockMap = std::map<std::string, std::shared_ptr<const ScriptBlock>>;

class CompiledScriptCache {
 public:
  bool Contains(const std::string& path) const { return m_files.count(path) != 0; }
  // The blocks of a file, or null when it is not cached.
  const ScriptBlockMap* Find(const std::string& path) const {
    auto it = m_files.find(path);
    return it == m_files.end() ? nullptr : &it->second;
  }
  // A block of a file, or null.
  std::shared_ptr<const ScriptBlock> FindBlock(const std::string& path,
                                               const std::string& name) const {
    const ScriptBlockMap* blocks = Find(path);
    if (blocks == nullptr) return nullptr;
    auto it = blocks->find(name);
    return it == blocks->end() ? nullptr : it->second;
  }
  void Add(const std::string& path, ScriptBlockMap blocks) { m_files[path] = std::move(blocks); }
  void Remove(const std::string& path) { m_files.erase(path); }
  void Clear() { m_files.clear(); }
  size_t FileCount() const { return m_files.size(); }
  const std::map<std::string, ScriptBlockMap>& Files() const { return m_files; }

 private:
  std::map<std::string, ScriptBlockMap> m_files;
};
