// The application folder: where the engine finds its data and writes its files.
#pragma once

#include <string>

namespace plat {

// The folder of the executable, or the folder QVLAR_APP_DIR names, in the engine's internal
// path form: code page 932, backslash separators, always ending in a backslash (so callers
// append relative names directly). "/home/u/game" is "\home\u\game\".
const std::string& AppDirectory();

// Replaces the application folder (an OS path in UTF-8); for tests that build fixture folders.
void SetAppDirectory(const std::string& os_path);

// The internal form of an absolute OS path (UTF-8, '/' separators) as AppDirectory gives it.
std::string InternalFromOsDirectory(const std::string& os_path);

}  // namespace plat
