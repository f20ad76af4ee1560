// The "COMMON_DATA" bytes of an area, its save files and the replay copy.
#include <cstring>
#include <optional>
#include <vector>

#include "base/confined_path.h"
#include "base/file_loader.h"
#include "base/file_name.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "stg/host/common_data.h"
#include "stg/host/script_path.h"

namespace {

// Value tags: the kind of the value's type. The void value has no kind; it is written with a
// tag of its own and no payload, which every reader takes for the void value.
constexpr int32_t kTagReal = 0;
constexpr int32_t kTagChar = 1;
constexpr int32_t kTagBoolean = 2;
constexpr int32_t kTagArray = 3;
constexpr int32_t kTagVoid = 4;

void PutInt(std::vector<uint8_t>& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// WriteScriptValueToBuffer: one value, its tag and then its payload (an array: its count, then
// each element). WriteScriptValue is the same for a file, which is written from such an image.
void WriteScriptValueToBuffer(std::vector<uint8_t>& out, const kw::value& v) {
  if (!v.has_data()) {
    PutInt(out, kTagVoid);
    return;
  }
  switch (v.get_type()->get_kind()) {
    case kw::type_data::tk_real: {
      PutInt(out, kTagReal);
      double d = v.real_payload();
      uint8_t b[8];
      std::memcpy(b, &d, 8);
      out.insert(out.end(), b, b + 8);
      return;
    }
    case kw::type_data::tk_char: {
      PutInt(out, kTagChar);
      uint16_t c = v.char_payload();
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
      return;
    }
    case kw::type_data::tk_boolean:
      PutInt(out, kTagBoolean);
      out.push_back(v.boolean_payload() ? 1 : 0);
      return;
    default: {
      PutInt(out, kTagArray);
      uint32_t n = v.length_as_array();
      PutInt(out, static_cast<int32_t>(n));
      for (uint32_t i = 0; i < n; ++i) WriteScriptValueToBuffer(out, v.index_as_array(i));
      return;
    }
  }
}

// Reads what the bytes hold, never past their end; every failure is the whole image's.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n, kw::script_type_manager* types, bool from_file)
      : p_(p), n_(n), types_(types), fromFile_(from_file) {}
  size_t Left() const { return n_ - at_; }
  bool Bytes(void* out, size_t k) {
    if (k > Left()) return false;
    std::memcpy(out, p_ + at_, k);
    at_ += k;
    return true;
  }
  bool Int(int32_t& v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  // ReadScriptValueFromBuffer (ReadScriptValue for a file's bytes): one value, false when the
  // bytes end inside it.
  bool Value(kw::value& out, uint32_t depth) {
    int32_t tag;
    if (!Int(tag)) return false;
    switch (tag) {
      case kTagReal: {
        double d;
        if (!Bytes(&d, 8)) return false;
        out = kw::value(types_->get_real_type(), d);
        return true;
      }
      case kTagChar: {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        out = kw::value(types_->get_char_type(), static_cast<char16_t>(b[0] | b[1] << 8));
        return true;
      }
      case kTagBoolean: {
        uint8_t b;
        if (!Bytes(&b, 1)) return false;
        out = kw::value(types_->get_boolean_type(), b != 0);
        return true;
      }
      case kTagArray: {
        int32_t count;
        // Each element takes at least its tag: a count beyond the bytes left is damage.
        if (!Int(count) || count < 0 || static_cast<size_t>(count) > Left() / 4) return false;
        if (depth >= kw::kMaxArrayNesting) return false;
        if (count == 0) {
          // Kept: a save file's empty array comes back as an empty string, a replay's as void.
          out = fromFile_ ? kw::value::new_array(types_->get_string_type()) : kw::value();
          return true;
        }
        out = kw::value();
        for (int32_t i = 0; i < count; ++i) {
          kw::value e;
          if (!Value(e, depth + 1)) return false;
          if (e.has_data()) {
            out.append(types_->get_array_type(e.get_type()), e);
          } else {
            // A void element has no type to make an array type of: it joins as it is, the
            // array keeping its type (a string's when it has none yet).
            if (!out.is_array()) out = kw::value::new_array(types_->get_string_type());
            out.make_unique();
            out.push_element(e);
          }
        }
        return true;
      }
      default:
        out = kw::value();  // any other tag: the void value, nothing more read
        return true;
    }
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
  kw::script_type_manager* types_;
  bool fromFile_;
};

const char* const kAllowedFolders[] = {"snapshot", "script", "player"};

}  // namespace

std::vector<uint8_t> CommonDataArea::Serialize() const {
  std::vector<uint8_t> out(kCommonDataHeader, kCommonDataHeader + sizeof(kCommonDataHeader));
  PutInt(out, static_cast<int32_t>(entries_.size()));
  for (const CommonDataEntry& e : entries_) {
    PutInt(out, static_cast<int32_t>(e.key.size()));
    out.insert(out.end(), e.key.begin(), e.key.end());
    WriteScriptValueToBuffer(out, e.value);
  }
  return out;
}

bool CommonDataArea::LoadFromBytes(const uint8_t* bytes, size_t size,
                                   kw::script_type_manager* types, bool from_file) {
  Clear();
  if (size > kMaxCommonDataBytes) return false;
  Reader r(bytes, size, types, from_file);
  char header[sizeof(kCommonDataHeader)];
  if (!r.Bytes(header, sizeof(header)) ||
      std::memcmp(header, kCommonDataHeader, sizeof(header)) != 0) {
    return false;
  }
  int32_t count;
  // An entry is at least its key length and its value's tag.
  if (!r.Int(count) || count < 0 || static_cast<size_t>(count) > r.Left() / 8) return false;
  std::vector<CommonDataEntry> read;
  try {
    for (int32_t i = 0; i < count; ++i) {
      int32_t length;
      if (!r.Int(length) || length < 0 || static_cast<size_t>(length) > r.Left()) return false;
      std::string key(static_cast<size_t>(length), '\0');
      if (!r.Bytes(key.data(), key.size())) return false;
      kw::value v;
      if (!r.Value(v, 0)) return false;
      read.push_back({std::move(key), std::move(v)});
    }
  } catch (const kw::script_limit_error&) {
    return false;  // more array storage than a script may hold
  }
  for (CommonDataEntry& e : read) SetValue(e.key, e.value);
  return true;
}

bool CommonDataAreaList::WriteCommonDataFile(const std::string& path,
                                             const std::string& area_name) const {
  const CommonDataArea* area = FindArea(area_name);
  if (area == nullptr) return false;
  std::vector<uint8_t> bytes = area->Serialize();
  return plat::WriteFileAtomically(plat::AppDirectory() + path, bytes.data(), bytes.size());
}

bool CommonDataAreaList::ReadCommonDataFile(const std::string& path, const std::string& area_name,
                                            kw::script_type_manager* types) {
  if (!HasArea(area_name)) AddArea(NewArea(area_name));
  CommonDataArea* area = FindArea(area_name);
  area->Clear();
  plat::File file;
  if (!file.OpenRead(plat::AppDirectory() + path)) return false;
  int64_t size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxCommonDataBytes) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return false;
  return area->LoadFromBytes(bytes.data(), bytes.size(), types, true);
}

std::string CommonDataSaveName(const std::string& base_path) {
  std::string folder = GetFileDirectory(base_path);
  std::string name = base_path.substr(folder.size());
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return folder + name + "_save.dat";
}

std::string CommonDataSavePath(const std::string& main_script_path) {
  const std::string& app = plat::AppDirectory();
  std::string base = main_script_path;
  FileLoader loader;
  if (loader.Load(app + main_script_path) != 0 && loader.IsFromArchive() != 0) {
    std::string archive = loader.GetArchivePath();
    base = archive.size() >= app.size() ? archive.substr(app.size()) : archive;
  }
  return CommonDataSaveName(base);
}

bool IsAllowedCommonDataPath(const std::string& path) {
  const std::string name = SplitPathParts(path).back();
  if (name.empty() || name == "." || name == "..") return false;
  std::optional<std::vector<std::string>> folders = CollapseRelativePath(path);
  if (!folders || folders->empty()) return false;
  folders->pop_back();  // the file's name
  if (folders->empty()) return false;
  bool allowed = false;
  for (const char* f : kAllowedFolders) allowed = allowed || folders->front() == f;
  if (!allowed) return false;
  // No link among the existing folders may lead out of the allowed one, nor a link at the
  // file's own name (the writer writes the file a link names).
  const std::string& app = plat::AppDirectory();
  std::string folder = app;
  for (const std::string& f : *folders) folder += f + "\\";
  const std::string root = app + folders->front();
  return StaysInsideAfterLinks(root, folder, true) &&
         StaysInsideAfterLinks(root, folder + name, false);
}
