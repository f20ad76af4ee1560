#include "platform/m3d_check.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/m3d.h"

namespace m3d {

namespace {

enum class Kind { kText, kBinary, kCompressedText, kCompressedBinary };

bool ReadHeader(const uint8_t* data, size_t size, Kind* kind, int* float_bits,
                std::string* error) {
  if (size < kHeaderBytes || std::memcmp(data, "xof ", 4) != 0) {
    *error = "no .x file header";
    return false;
  }
  const char* format = reinterpret_cast<const char*>(data + 8);
  if (std::memcmp(format, "txt ", 4) == 0) {
    *kind = Kind::kText;
  } else if (std::memcmp(format, "bin ", 4) == 0) {
    *kind = Kind::kBinary;
  } else if (std::memcmp(format, "tzip", 4) == 0) {
    *kind = Kind::kCompressedText;
  } else if (std::memcmp(format, "bzip", 4) == 0) {
    *kind = Kind::kCompressedBinary;
  } else {
    *error = "unknown .x format";
    return false;
  }
  const char* bits = reinterpret_cast<const char*>(data + 12);
  if (std::memcmp(bits, "0032", 4) == 0) {
    *float_bits = 32;
  } else if (std::memcmp(bits, "0064", 4) == 0) {
    *float_bits = 64;
  } else {
    *error = "unknown float size";
    return false;
  }
  return true;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The MSZIP body of a compressed file: a 32-bit total size, then blocks of a 16-bit inflated
// size, a 16-bit stored size, "CK" and a raw deflate stream that may refer to the block before.
// Read as the importer has always read it (the inflated sizes are not trusted).
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>* out, std::string* error) {
  // The total size and the first block's inflated size.
  constexpr size_t kSkipped = 6;
  if (size < kHeaderBytes + kSkipped) {
    *error = "compressed file too short";
    return false;
  }
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    *error = "inflater unavailable";
    return false;
  }
  bool ok = true;
  std::vector<uint8_t> block(kCompressedBlockBytes);
  size_t pos = kHeaderBytes + kSkipped;
  while (pos < size && size - pos > 3) {
    size_t stored = Le16(data + pos);
    if (data[pos + 2] != 'C' || data[pos + 3] != 'K') {
      *error = "compressed block without its signature";
      ok = false;
      break;
    }
    pos += 4;
    // The stored size counts the signature, so a block's data ends 2 bytes before it says;
    // those 2 bytes are the next block's inflated size, which is skipped with it.
    if (stored > size - pos + 2) {
      *error = "compressed block cut short";
      ok = false;
      break;
    }
    size_t in = stored < size - pos ? stored : size - pos;
    stream.next_in = const_cast<Bytef*>(data + pos);
    stream.avail_in = static_cast<uInt>(in);
    stream.next_out = block.data();
    stream.avail_out = static_cast<uInt>(block.size());
    int ret = inflate(&stream, Z_SYNC_FLUSH);
    if (ret != Z_OK && ret != Z_STREAM_END) {
      *error = "damaged compressed block";
      ok = false;
      break;
    }
    size_t produced = block.size() - stream.avail_out;
    if (out->size() + produced > kMaxInflatedBytes) {
      *error = "compressed file inflates beyond the limit";
      ok = false;
      break;
    }
    out->insert(out->end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(produced));
    inflateReset(&stream);
    if (produced > 0) inflateSetDictionary(&stream, block.data(), static_cast<uInt>(produced));
    pos += stored;
  }
  inflateEnd(&stream);
  return ok;
}

// Tokens as the importer splits text: runs of characters between white space, and the single
// characters ; , { } on their own.
struct Token {
  size_t offset;
  char delimiter;  // 0 for a word
};

bool IsDelimiter(char c) { return c == ';' || c == ',' || c == '{' || c == '}'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the importer starts reading a text file: after the rest of the header's line.
size_t BodyStart(const std::string& text) {
  size_t i = kHeaderBytes;
  while (i < text.size()) {
    char c = text[i++];
    if (c == '\n' || c == '\r') break;
  }
  return i;
}

class CountChecker {
 public:
  explicit CountChecker(const std::string& text) : text_(text) {}

  bool Run(std::string* error) {
    error_ = error;
    if (!Tokenize()) return false;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i].delimiter != 0) continue;
      std::string word = Word(i);
      const Template* t = Find(word);
      if (t == nullptr) continue;
      size_t j = i + 1;
      if (j < tokens_.size() && tokens_[j].delimiter == 0) ++j;
      if (j < tokens_.size() && tokens_[j].delimiter == '{') {
        if (!Check(*t, j + 1)) return false;
      }
    }
    return true;
  }

 private:
  enum class Shape { kMesh, kCoords, kColors, kMaterialList, kSkinWeights, kAnimationKey };
  struct Template {
    const char* name;
    Shape shape;
  };

  static const Template* Find(const std::string& word) {
    static const Template kTemplates[] = {
        {"Mesh", Shape::kMesh},
        {"MeshNormals", Shape::kMesh},
        {"MeshTextureCoords", Shape::kCoords},
        {"MeshVertexColors", Shape::kColors},
        {"MeshMaterialList", Shape::kMaterialList},
        {"SkinWeights", Shape::kSkinWeights},
        {"AnimationKey", Shape::kAnimationKey},
    };
    for (const Template& t : kTemplates) {
      if (word == t.name) return &t;
    }
    return nullptr;
  }

  bool Tokenize() {
    size_t n = text_.size();
    for (size_t i = BodyStart(text_); i < n;) {
      char c = text_[i];
      if (IsSpace(c)) {
        ++i;
        continue;
      }
      // Control characters would split words differently for the importer and for us.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        *error_ = "control character in a text file";
        return false;
      }
      if ((c == '/' && i + 1 < n && text_[i + 1] == '/') || c == '#') {
        while (i < n && text_[i] != '\n' && text_[i] != '\r') ++i;
        continue;
      }
      if (IsDelimiter(c)) {
        tokens_.push_back({i, c});
        ++i;
        continue;
      }
      tokens_.push_back({i, 0});
      while (i < n && !IsSpace(text_[i]) && !IsDelimiter(text_[i]) &&
             static_cast<unsigned char>(text_[i]) >= 0x20) {
        ++i;
      }
    }
    words_after_.assign(tokens_.size() + 1, 0);
    for (size_t i = tokens_.size(); i-- > 0;) {
      words_after_[i] = words_after_[i + 1] + (tokens_[i].delimiter == 0 ? 1 : 0);
    }
    return true;
  }

  std::string Word(size_t i) const {
    size_t start = tokens_[i].offset;
    size_t end = start;
    while (end < text_.size() && !IsSpace(text_[end]) && !IsDelimiter(text_[end]) &&
           static_cast<unsigned char>(text_[end]) >= 0x20) {
      ++end;
    }
    return text_.substr(start, end - start);
  }

  // The next word from k (separators skipped); false at a brace or the end, where the importer
  // stops reading numbers (it fails there).
  bool NextWord(size_t* k) {
    while (*k < tokens_.size() && (tokens_[*k].delimiter == ';' || tokens_[*k].delimiter == ',')) {
      ++*k;
    }
    if (*k >= tokens_.size() || tokens_[*k].delimiter != 0) return false;
    ++*k;
    return true;
  }

  bool Skip(size_t* k, uint64_t words) {
    for (uint64_t w = 0; w < words; ++w) {
      if (!NextWord(k)) return false;
    }
    return true;
  }

  // Reals as the importer reads them: it takes a comma right after an integer, followed by a
  // digit, for a decimal point, so "1,5" is one number to it.
  bool SkipReals(size_t* k, uint64_t count) {
    for (uint64_t r = 0; r < count; ++r) {
      if (!NextWord(k)) return false;
      std::string w = Word(*k - 1);
      size_t i = (!w.empty() && (w[0] == '-' || w[0] == '+')) ? 1 : 0;
      bool integer = i < w.size();
      for (; i < w.size(); ++i) integer = integer && w[i] >= '0' && w[i] <= '9';
      size_t after = tokens_[*k - 1].offset + w.size();
      if (integer && *k + 1 < tokens_.size() && tokens_[*k].delimiter == ',' &&
          tokens_[*k].offset == after && tokens_[*k + 1].delimiter == 0 &&
          tokens_[*k + 1].offset == after + 1 && text_[after + 1] >= '0' &&
          text_[after + 1] <= '9') {
        *k += 2;
      }
    }
    return true;
  }

  // A count as the importer reads it: an optional minus and digits, summed in 32 bits, then a
  // separator. False when the importer would fail there instead (then nothing is reserved).
  bool ReadCount(size_t* k, uint32_t* value) {
    if (!NextWord(k)) return false;
    std::string w = Word(*k - 1);
    size_t i = 0;
    bool negative = false;
    if (i < w.size() && w[i] == '-') {
      negative = true;
      ++i;
    }
    if (i >= w.size()) return false;
    uint32_t v = 0;
    for (; i < w.size(); ++i) {
      if (w[i] < '0' || w[i] > '9') return false;
      v = v * 10u + static_cast<uint32_t>(w[i] - '0');
    }
    if (*k >= tokens_.size() || (tokens_[*k].delimiter != ';' && tokens_[*k].delimiter != ',')) {
      return false;
    }
    *value = negative ? 0u - v : v;
    return true;
  }

  // One element takes at least `words` words; 1 when the count fits what follows (or the
  // importer fails before it reserves anything), 0 when it does not, -1 when reading stops.
  int Count(size_t* k, uint64_t words, const char* what, uint32_t* value) {
    if (!ReadCount(k, value)) return -1;
    if (static_cast<uint64_t>(*value) * words > words_after_[*k]) {
      *error_ = std::string(what) + " count larger than the file could hold";
      return 0;
    }
    return 1;
  }

  // After a SkinWeights brace: the frame name as the importer reads strings (a quote, anything
  // up to the next quote, then a semicolon). False when the importer fails there.
  bool SkipString(size_t* k) {
    size_t i = *k < tokens_.size() ? tokens_[*k].offset : text_.size();
    if (i >= text_.size() || text_[i] != '"') return false;
    size_t close = text_.find('"', i + 1);
    if (close == std::string::npos || close + 1 >= text_.size() || text_[close + 1] != ';') {
      return false;
    }
    size_t resume = close + 2;
    while (*k < tokens_.size() && tokens_[*k].offset < resume) ++*k;
    return true;
  }

  // The importer fails on a material list that closes without a single material or
  // reference in it (it reads the materials of the faces from an empty table). Its walk: ';' is
  // skipped, '{' starts a reference, "Material" a material, anything else an object it skips
  // (up to the next '{', then to the brace that closes it).
  bool MaterialsFollow(size_t k) {
    while (k < tokens_.size()) {
      const Token& t = tokens_[k];
      if (t.delimiter == ';') {
        ++k;
      } else if (t.delimiter == '}') {
        *error_ = "material list without materials";
        return false;
      } else if (t.delimiter == '{' || (t.delimiter == 0 && Word(k) == "Material")) {
        return true;
      } else {
        while (k < tokens_.size() && tokens_[k].delimiter != '{') ++k;
        int depth = 0;
        for (; k < tokens_.size(); ++k) {
          if (tokens_[k].delimiter == '{') ++depth;
          if (tokens_[k].delimiter == '}' && --depth == 0) break;
        }
        ++k;
      }
    }
    return true;
  }

  bool Check(const Template& t, size_t k) {
    uint32_t n = 0, m = 0;
    int r;
    switch (t.shape) {
      case Shape::kMesh:
        if ((r = Count(&k, 3, t.name, &n)) <= 0) return r != 0;
        if (!SkipReals(&k, uint64_t{3} * n)) return true;
        if ((r = Count(&k, 2, "face", &m)) <= 0) return r != 0;
        for (uint32_t f = 0; f < m; ++f) {
          uint32_t indices = 0;
          if ((r = Count(&k, 1, "face index", &indices)) <= 0) return r != 0;
          // The importer's triangulation asserts on a face of no corners; one or two make no
          // triangle either.
          if (indices < 3) {
            *error_ = std::string(t.name) + " face of fewer than three corners";
            return false;
          }
          for (uint32_t c = 0; c < indices; ++c) {
            uint32_t index = 0;
            if (!ReadCount(&k, &index)) return true;
            // The importer reads normals by these indices unchecked.
            if (index >= n) {
              *error_ = std::string(t.name) + " face names an element that does not exist";
              return false;
            }
          }
        }
        return true;
      case Shape::kCoords:
      case Shape::kColors:
        return Count(&k, 2, t.name, &n) != 0;
      case Shape::kMaterialList:
        if ((r = Count(&k, 1, "material", &n)) <= 0) return r != 0;
        if ((r = Count(&k, 1, "material index", &m)) <= 0) return r != 0;
        if (!Skip(&k, m)) return true;
        return MaterialsFollow(k);
      case Shape::kSkinWeights:
        if (!SkipString(&k)) return true;
        return Count(&k, 2, "weight", &n) != 0;
      case Shape::kAnimationKey:
        if (!NextWord(&k)) return true;
        return Count(&k, 2, "key", &n) != 0;
    }
    return true;
  }

  const std::string& text_;
  std::vector<Token> tokens_;
  std::vector<uint64_t> words_after_;
  std::string* error_ = nullptr;
};

}  // namespace

bool CheckTextCounts(const std::string& text, std::string* error) {
  return CountChecker(text).Run(error);
}

bool PrepareX(const uint8_t* data, size_t size, std::string* text, std::string* error) {
  if (size > kMaxFileBytes) {
    *error = "mesh file larger than the limit";
    return false;
  }
  Kind kind;
  int float_bits = 32;
  if (!ReadHeader(data, size, &kind, &float_bits, error)) return false;
  std::vector<uint8_t> inflated;
  const uint8_t* body = data + kHeaderBytes;
  size_t body_size = size - kHeaderBytes;
  if (kind == Kind::kCompressedText || kind == Kind::kCompressedBinary) {
    if (!Inflate(data, size, &inflated, error)) return false;
    body = inflated.data();
    body_size = inflated.size();
  }
  switch (kind) {
    case Kind::kText:
      text->assign(reinterpret_cast<const char*>(data), size);
      break;
    case Kind::kCompressedText:
      // The importer reads an inflated body from its first byte, a text file from the line
      // after the header.
      text->assign(reinterpret_cast<const char*>(data), 8);
      text->append("txt ");
      text->append(reinterpret_cast<const char*>(data) + 12, 4);
      text->push_back('\n');
      text->append(reinterpret_cast<const char*>(body), body_size);
      break;
    case Kind::kBinary:
    case Kind::kCompressedBinary:
      if (!BinaryToText(body, body_size, float_bits, text, error)) return false;
      break;
  }
  // Editors of old ended files with NULs or a DOS end-of-file mark.
  while (text->size() > kHeaderBytes && (text->back() == '\0' || text->back() == 0x1A)) {
    text->pop_back();
  }
  return CheckTextCounts(*text, error);
}

}  // namespace m3d
