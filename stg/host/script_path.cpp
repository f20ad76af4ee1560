/*
 * Handles script text and script paths as byte strings. The full-path gate strips the application
 * folder and passes the rest to the relative gate, so ConfineToAppFolder decides both.
 * IsInsideFolder is a separate test that reads nothing but the text of its two arguments.
 */
#include "stg/host/script_path.h"

#include <vector>

#include "base/confined_path.h"
#include "base/file_name.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement) {
  // An empty pattern matches at every position without moving `from`, so the loop below would
  // never end.
  if (pattern.empty()) return text;
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t at = text.find(pattern, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += replacement;
    // The search goes on in the source, not in `out`, so replacing "a" with "aa" does not match
    // its own output.
    from = at + pattern.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string ResolveRelativePath(const std::string& base_path, const std::string& path) {
  size_t at = path.find(".\\");
  if (at == std::string::npos) return path;
  return GetFileDirectory(base_path) + path.substr(at + 2);
}

bool IsInsideFolder(const std::string& root, const std::string& path) {
  if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
  std::vector<std::string> parts;
  std::string part;
  // Ends one part. Below the root, "a\..\b" leaves b, while "a\..\..\b" fails at its second ".."
  // because no folder is left to take back.
  auto close = [&]() -> bool {
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      if (part.find(':') != std::string::npos) return false;
      parts.push_back(part);
    }
    part.clear();
    return true;
  };
  for (size_t i = root.size(); i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      part += path[i];
      part += path[++i];
      continue;
    }
    if (c == '\\' || c == '/') {
      if (!close()) return false;
    } else {
      part += static_cast<char>(c);
    }
  }
  // The last part has no separator after it to close it.
  if (!close()) return false;
  // "a\.." resolves to the root itself, which does not count as inside.
  return !parts.empty();
}

bool IsScriptReadAllowed(const std::string& relative_path) {
  return ConfineToAppFolder(plat::AppDirectory(), relative_path).has_value();
}

bool IsScriptFileReadAllowed(const std::string& full_path) {
  const std::string& app = plat::AppDirectory();
  if (full_path.size() <= app.size() || full_path.compare(0, app.size(), app) != 0) return false;
  return IsScriptReadAllowed(full_path.substr(app.size()));
}
