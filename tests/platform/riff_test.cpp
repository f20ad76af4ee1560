// RIFF WAVE reading: the chunk search in memory and the header walk of a streamed file, on
// files built byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/riff.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the lowest byte first, as RIFF stores its numbers: 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// Builds the id, the size and the data. The default for declared stands for "the real size", so
// that one value cannot itself be written as a false size. Any other value goes into the size
// field while the data stays as it is, which gives a chunk that lies about its length.
Bytes Chunk(const char* id, const Bytes& data, uint32_t declared = 0xFFFFFFFF) {
  Bytes b;
  PutId(b, id);
  Put32(b, declared == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : declared);
  b.insert(b.end(), data.begin(), data.end());
  // The pad byte keeps the next chunk on an even offset and is not counted in the size: three data
  // bytes give a size field of 3 and a chunk of 12 bytes.
  if (data.size() & 1) b.push_back(0);
  return b;
}

// Writes the 16 bytes of the plain PCM fields, then cuts or zero-fills them to the size asked for.
// At 18 or more the zeros after the fields read as an extra size of 0; at 14 the bits per sample
// are cut off.
Bytes Fmt(uint32_t size, uint16_t channels = 2, uint32_t rate = 44100, uint16_t bits = 16) {
  Bytes b;
  Put16(b, 1);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, bits);
  b.resize(size, 0);
  return b;
}

// The form id is part of the RIFF chunk's data, so the outer size counts its 4 bytes too. With a
// 16-byte format and kPcm the file has 12 + 24 + 16 = 52 bytes.
Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
  Bytes body;
  PutId(body, form);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("RIFF", body);
}

const Bytes kPcm = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(Riff, ReadsWaveFilesWhoseFormatChunkIsSixteenOrEighteenBytes) {
  for (uint32_t fmt_size : {16u, 18u, 40u}) {
    Bytes file = Riff({Chunk("fmt ", Fmt(fmt_size)), Chunk("data", kPcm)});
    auto w = riff::ReadWaveMemory(file);
    ASSERT_TRUE(w) << fmt_size;
    EXPECT_EQ(w->format.format_tag, 1);
    EXPECT_EQ(w->format.channels, 2);
    EXPECT_EQ(w->format.samples_per_sec, 44100u);
    EXPECT_EQ(w->format.avg_bytes_per_sec, 176400u);
    EXPECT_EQ(w->format.block_align, 4);
    EXPECT_EQ(w->format.bits_per_sample, 16);
    // A 16-byte chunk has no room for this field, so the reader has to supply the 0 and not take
    // it from the bytes that follow, which are the id of the data chunk.
    EXPECT_EQ(w->format.extra_size, 0);
    EXPECT_EQ(Bytes(w->data.begin(), w->data.end()), kPcm);
  }
}

TEST(Riff, FindsChunksPastOthersAndRefusesWhatIsMissing) {
  // The odd length forces a pad byte; a search that forgot it would look for the next id one byte
  // too early.
  Bytes odd = {9, 9, 9};
  struct Case { std::string what; Bytes file; bool ok; };
  std::vector<Case> cases = {
      {"LIST and an odd chunk before data",
       Riff({Chunk("fmt ", Fmt(16)), Chunk("LIST", odd), Chunk("fact", {1, 0, 0, 0}),
             Chunk("data", kPcm)}), true},
      {"a chunk before the RIFF form", [&] {
         // The JUNK chunk takes 8 + 3 + 1 = 12 bytes, so the RIFF id stands at offset 12 and not
         // at the start.
         Bytes f = Chunk("JUNK", odd);
         Bytes r = Riff({Chunk("fmt ", Fmt(16)), Chunk("data", kPcm)});
         f.insert(f.end(), r.begin(), r.end());
         return f; }(), true},
      {"no data", Riff({Chunk("fmt ", Fmt(16))}), false},
      {"data before fmt", Riff({Chunk("data", kPcm), Chunk("fmt ", Fmt(16))}), false},
      {"no fmt", Riff({Chunk("data", kPcm)}), false},
      {"fmt of 14 bytes", Riff({Chunk("fmt ", Fmt(14)), Chunk("data", kPcm)}), false},
      {"another form", Riff({Chunk("fmt ", Fmt(16)), Chunk("data", kPcm)}, "AVI "), false},
      {"empty", {}, false},
      {"RIFF alone", {'R', 'I', 'F', 'F'}, false},
  };
  for (const Case& c : cases) {
    auto w = riff::ReadWaveMemory(c.file);
    EXPECT_EQ(w.has_value(), c.ok) << c.what;
    if (w && c.ok) EXPECT_EQ(Bytes(w->data.begin(), w->data.end()), kPcm) << c.what;
  }
}

TEST(Riff, DataDeclaredBeyondTheFileIsClampedToTheBytesThere) {
  // Only the inner data chunk lies about its size: the RIFF size is still the true one, and the 8
  // bytes present are what must come back.
  Bytes file = Riff({Chunk("fmt ", Fmt(16)), Chunk("data", kPcm, 1000000)});
  auto w = riff::ReadWaveMemory(file);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->data.size(), kPcm.size());
  // Sizes that wrap 32-bit arithmetic find nothing past the end.
  Bytes huge = Riff({Chunk("fmt ", Fmt(16), 0xFFFFFFF0u), Chunk("data", kPcm)});
  // The format data begins at offset 20, and 20 + 0xFFFFFFF0 is 4 in 32 bits: an end computed that
  // way would lie before its own start and seem to be inside the file.
  EXPECT_FALSE(riff::ReadWaveMemory(huge));
  // Truncated anywhere: never more than the bytes there.
  Bytes whole = Riff({Chunk("fmt ", Fmt(18)), Chunk("data", kPcm)});
  for (size_t n = 0; n < whole.size(); ++n) {
    Bytes cut(whole.begin(), whole.begin() + n);
    auto t = riff::ReadWaveMemory(cut);
    // A cut file may be refused or read in part; both pass. The bound compares addresses, so it
    // means something only because data points into cut, which has to outlive t.
    if (t) {
      EXPECT_LE(t->data.data() + t->data.size(), cut.data() + cut.size());
    }
  }
}

// A stream over bytes in memory: Read gives fewer bytes than asked at the end, while Skip moves by
// the whole distance or not at all. It keeps a reference, so the bytes must outlive it.
class MemReader : public riff::Reader {
 public:
  explicit MemReader(const Bytes& b) : b_(b) {}
  size_t Read(void* dst, size_t n) override {
    n = std::min(n, b_.size() - pos_);
    std::memcpy(dst, b_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  bool Skip(uint32_t n) override {
    // Compares with what is left instead of adding to pos_, so no sum can overflow. As pos_ never
    // passes the size, the subtraction cannot wrap either; a skip exactly to the end succeeds.
    if (n > b_.size() - pos_) return false;
    pos_ += n;
    return true;
  }
  size_t pos_ = 0;

 private:
  const Bytes& b_;
};

// The LIST case holds the word data followed by a zero size: a walk that looked for the word, and
// did not step over chunks by their sizes, would stop there and report no samples.
TEST(Riff, StreamHeaderWalkHonoursTheFormatSizeAndSkipsOtherChunks) {
  struct Case { std::string what; Bytes file; bool ok; };
  std::vector<Case> cases = {
      {"fmt 16", Riff({Chunk("fmt ", Fmt(16)), Chunk("data", kPcm)}), true},
      {"fmt 18", Riff({Chunk("fmt ", Fmt(18)), Chunk("data", kPcm)}), true},
      {"LIST holding the word data",
       Riff({Chunk("fmt ", Fmt(18)), Chunk("LIST", {'d', 'a', 't', 'a', 0, 0, 0, 0, 1}),
             Chunk("data", kPcm)}), true},
      {"no data", Riff({Chunk("fmt ", Fmt(16))}), false},
      {"data first", Riff({Chunk("data", kPcm), Chunk("fmt ", Fmt(16))}), false},
      {"short fmt", Riff({Chunk("fmt ", Fmt(12)), Chunk("data", kPcm)}), false},
      {"not WAVE", Riff({Chunk("fmt ", Fmt(16)), Chunk("data", kPcm)}, "RMID"), false},
  };
  for (const Case& c : cases) {
    MemReader r(c.file);
    auto h = riff::ReadWaveStreamHeader(r);
    ASSERT_EQ(h.has_value(), c.ok) << c.what;
    if (!h) continue;
    EXPECT_EQ(h->format.block_align, 4) << c.what;
    EXPECT_EQ(h->data_size, kPcm.size()) << c.what;
    // The data chunk comes last in the accepted files and its 8 bytes need no pad, so it starts 8
    // bytes before the end: at 44 of 52 with the 16-byte format.
    EXPECT_EQ(h->data_offset, c.file.size() - kPcm.size()) << c.what;
    // The walk must leave the reader on the first sample byte, so that streaming can go on from
    // there without a seek.
    EXPECT_EQ(r.pos_, h->data_offset) << c.what;
  }
}

}  // namespace
