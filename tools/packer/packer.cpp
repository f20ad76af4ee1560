// qv_packer: the build tool that packs a folder (the engine's default data) into a PACK_FILE
// archive. Usage: qv_packer <source folder> <archive>.
//
// Every regular file below the folder becomes one entry, but for names starting with '.' and the
// build scripts that made the data (Python sources and their caches), which are no data. Each
// entry is named by its file name alone, since the engine finds entries by file name and
// extension; two files whose names differ only in letter case would shadow each other there, so
// they are refused. An entry is stored as a zlib stream ("COMPRESS_ZIP") when that makes it smaller, and
// always when its own bytes begin with the marker (stored plain, it would read as compressed).
// The archive replaces the target whole or not at all, through the platform's one writer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/whole_file.h"
#include "platform/zlib_stream.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[10] = {'P', 'A', 'C', 'K', '_', 'F', 'I', 'L', 'E', '\0'};
constexpr char kMarker[13] = {'C', 'O', 'M', 'P', 'R', 'E', 'S', 'S', '_', 'Z', 'I', 'P', '\0'};
// With its NUL: the engine reads entry names into a buffer of this size.
constexpr size_t kMaxNameLength = 256;
// zlib's best compression: the archive is packed once per build and read on every start.
constexpr int kBestCompression = 9;

struct Entry {
  std::string name;  // code page 932
  std::string stored;
};

void AppendLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool Compress(const std::string& data, std::string& out) {
  std::string z;
  if (!plat::DeflateZlib(reinterpret_cast<const uint8_t*>(data.data()), data.size(), kBestCompression,
                         &z)) {
    return false;
  }
  out.assign(kMarker, sizeof kMarker);
  AppendLe32(out, static_cast<uint32_t>(data.size()));
  out += z;
  return true;
}

// The scripts that draw or render the data (make_bgm.py, ...) live beside it in the source tree.
bool IsBuildScript(const fs::path& file) {
  const std::string ext = Lower(file.extension().string());
  return ext == ".py" || ext == ".pyc";
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "qv_packer: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: qv_packer <source folder> <archive>");
  const fs::path source = argv[1];
  const fs::path target = argv[2];

  std::vector<fs::path> files;
  std::error_code ec;
  if (fs::is_directory(source, ec)) {
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      const std::string leaf = it->path().filename().string();
      if ((!leaf.empty() && leaf[0] == '.') || leaf == "__pycache__") {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && !IsBuildScript(it->path())) files.push_back(it->path());
    }
    if (ec) return Fail("cannot list " + source.string());
  }
  std::sort(files.begin(), files.end(),
            [&](const fs::path& a, const fs::path& b) { return fs::relative(a, source) < fs::relative(b, source); });

  std::vector<Entry> entries;
  std::vector<std::string> folded;
  for (const fs::path& file : files) {
    const std::string utf8 = file.filename().string();
    Entry e;
    e.name = cp932::FromUtf8(utf8);
    if (cp932::ToUtf8(e.name) != utf8) return Fail("no code page 932 form for the name of " + file.string());
    if (e.name.size() + 1 > kMaxNameLength) return Fail("name too long: " + file.string());
    std::string key = Lower(e.name);
    if (std::find(folded.begin(), folded.end(), key) != folded.end()) {
      return Fail("two files named " + utf8 + " (file names must differ beyond letter case)");
    }
    folded.push_back(key);
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return Fail("cannot read " + file.string());
    const bool looks_compressed = data.size() >= sizeof kMarker + 4 && std::memcmp(data.data(), kMarker, sizeof kMarker) == 0;
    std::string packed;
    if (!Compress(data, packed)) return Fail("cannot compress " + file.string());
    e.stored = (looks_compressed || packed.size() < data.size()) ? packed : data;
    entries.push_back(std::move(e));
  }

  std::string out(kMagic, sizeof kMagic);
  AppendLe32(out, static_cast<uint32_t>(entries.size()));
  uint64_t offset = out.size();
  for (const Entry& e : entries) offset += 4 + e.name.size() + 1 + 8;
  for (const Entry& e : entries) {
    AppendLe32(out, static_cast<uint32_t>(e.name.size() + 1));
    out += e.name;
    out += '\0';
    AppendLe32(out, static_cast<uint32_t>(offset));
    AppendLe32(out, static_cast<uint32_t>(e.stored.size()));
    offset += e.stored.size();
  }
  if (offset > 0xFFFFFFFFull) return Fail("archive too large for 32-bit offsets");
  for (const Entry& e : entries) out += e.stored;

  if (!plat::WriteWholeFile(target.string(), out.data(), out.size())) {
    return Fail("cannot write " + target.string());
  }
  return 0;
}
