/*
 * Turns a recorded play into a replay file and back, and makes the paths, identities and list rows
 * that go with it. BuildReplayFile fills a header, packs it into fixed byte offsets and stores it
 * as a named record beside each present stage's key and fps data. DecodeReplayFile goes the other
 * way and checks a stage's values before copying them into its record. ReadReplayForList takes
 * only the header and the replay name, without those checks. The identity from ReplayIdentityOf
 * must come out the same at saving and loading, or the replay counts as one of another script.
 */
#include "stg/play/replay_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/file.h"
#include "base/file_name.h"
#include "base/real_to_int.h"
#include "base/text_util.h"
#include "directx/replay_input_block.h"
#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "stg/host/common_data.h"
#include "stg/play/stg_play_texts.h"

namespace {

// Byte positions in the "Header" record, all values little-endian. The identity starts at 0; the
// time is eight 16-bit values, 0x200 to 0x20f, directly before the name. Stage i begins at 0x22c +
// 64 * i, so stage 2 is at 0x2ac. Files already saved depend on these numbers.
constexpr size_t kTimeOffset = 0x200;
constexpr size_t kNameOffset = 0x210;
constexpr size_t kKindOffset = 0x220;
constexpr size_t kScoreOffset = 0x224;
constexpr size_t kFpsOffset = 0x228;
constexpr size_t kStagesOffset = 0x22c;
constexpr size_t kStageSize = 64;
// Ties the offsets to the buffer size: the last stage ends exactly where the header does, so the
// stage loops stay inside it.
static_assert(kStagesOffset + kReplayStages * kStageSize == kReplayHeaderSize);

// A listed file larger than this is not a replay anyone made; it is not read.
constexpr int64_t kMaxListedFileSize = 256 * 1024 * 1024;

void PutInt(uint8_t* p, int32_t v) { plat::WriteLe32(p, static_cast<uint32_t>(v)); }
void PutFloat(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  plat::WriteLe32(p, bits);
}
int32_t GetInt(const uint8_t* p) { return static_cast<int32_t>(plat::ReadLe32(p)); }
float GetFloat(const uint8_t* p) {
  const uint32_t bits = plat::ReadLe32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// A text field: up to its first NUL, never past the field.
std::string FieldText(const uint8_t* p, size_t field) {
  size_t n = 0;
  while (n < field && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// The header has room for 32 bits only, so larger values wrap: 2^32 + 5 becomes 5, and 3000000000
// becomes -1294967296.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

std::function<ReplayTime()>& TimeSource() {
  static std::function<ReplayTime()> source;
  return source;
}

// The file name without folder and extension.
std::string BareFileName(const std::string& path) {
  std::string name = GetFileNameWithExtension(path);
  // Only the last extension goes: "boss.v2.txt" leaves "boss.v2".
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

bool Refuse(std::string& reason, std::string text) {
  reason = std::move(text);
  return false;
}

// The key block of a stage: whole, with no bytes after it, at most the known keys, states of
// the four kinds and frames that never go back.
bool CheckKeyBlock(const std::vector<uint8_t>& block, std::string& reason) {
  ReplayInputBlockContents contents;
  if (!ParseReplayInputBlock(block.data(), block.size(), contents)) {
    return Refuse(reason, "key data is no replay input block");
  }
  if (ReplayInputBlockSize(contents.key_ids.size(), contents.events.size()) != block.size()) {
    return Refuse(reason, "key data has bytes after its events");
  }
  if (contents.key_ids.size() > static_cast<size_t>(kReplayMaxRecordedKeys)) {
    return Refuse(reason, "key data records too many keys");
  }
  // Starting from 0 also refuses a negative first frame. Equal frames are allowed, so several keys
  // may change at once: 3, 3, 7 passes and 3, 2 does not.
  int32_t last = 0;
  for (const ReplayInputEvent& e : contents.events) {
    if (e.state < 0 || e.state > 3) return Refuse(reason, "key data holds an unknown key state");
    if (e.frame < last) return Refuse(reason, "key data goes back in time");
    last = e.frame;
  }
  return true;
}

}  // namespace

ReplayTime ReplayLocalTime() {
  if (TimeSource()) return TimeSource()();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  ReplayTime t;
  // tm counts years from 1900 and months from 0. The milliseconds come from the same clock reading
  // as the seconds, and are cut, not rounded.
  t.year = static_cast<uint16_t>(local.tm_year + 1900);
  t.month = static_cast<uint16_t>(local.tm_mon + 1);
  t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  t.day = static_cast<uint16_t>(local.tm_mday);
  t.hour = static_cast<uint16_t>(local.tm_hour);
  t.minute = static_cast<uint16_t>(local.tm_min);
  t.second = static_cast<uint16_t>(local.tm_sec);
  t.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
  return t;
}

void SetReplayTimeSource(std::function<ReplayTime()> source) { TimeSource() = std::move(source); }

std::array<uint8_t, kReplayHeaderSize> EncodeReplayHeader(const ReplayHeader& h) {
  // Starts all zero, which pads short texts, leaves absent stages marked as not present and keeps
  // the four bytes at 0x2c of each stage, which are neither written nor read, at 0.
  std::array<uint8_t, kReplayHeaderSize> out{};
  std::memcpy(out.data(), h.identity.data(), std::min(h.identity.size(), kReplayIdentityMaxLength));
  const uint16_t time[8] = {h.time.year, h.time.month,  h.time.dayOfWeek, h.time.day,
                            h.time.hour, h.time.minute, h.time.second,    h.time.milliseconds};
  for (int i = 0; i < 8; ++i) plat::WriteLe16(out.data() + kTimeOffset + 2 * i, time[i]);
  std::memcpy(out.data() + kNameOffset, h.playerName.data(),
              std::min(h.playerName.size(), kReplayNameField));
  PutInt(out.data() + kKindOffset, h.playerKind);
  PutInt(out.data() + kScoreOffset, h.score);
  PutFloat(out.data() + kFpsOffset, h.averageFps);
  for (int i = 0; i < kReplayStages; ++i) {
    const ReplayHeaderStage& s = h.stages[i];
    if (s.present == 0) continue;
    uint8_t* p = out.data() + kStagesOffset + kStageSize * i;
    PutInt(p + 0x00, s.present);
    PutInt(p + 0x04, s.stageIndex);
    PutInt(p + 0x08, s.dataOffset);
    PutInt(p + 0x0c, s.keyDataSize);
    PutInt(p + 0x10, s.scoreAtStart);
    PutInt(p + 0x14, s.scoreAtEnd);
    PutFloat(p + 0x18, s.rate);
    PutFloat(p + 0x1c, s.maxRate);
    PutInt(p + 0x20, s.graze);
    PutInt(p + 0x24, s.lives);
    PutInt(p + 0x28, s.bombs);
    PutInt(p + 0x30, s.fpsSampleCount);
    PutFloat(p + 0x34, s.averageFps);
    PutInt(p + 0x38, s.frameCount);
    plat::WriteLe32(p + 0x3c, s.randomSeed);
  }
  return out;
}

bool DecodeReplayHeader(const uint8_t* data, size_t size, ReplayHeader& h) {
  // Bytes beyond the header size are ignored, and on false `h` is unchanged. Numbers are taken as
  // they stand; their ranges are checked in DecodeReplayFile.
  if (data == nullptr || size < kReplayHeaderSize) return false;
  h.identity = FieldText(data, kReplayIdentityMaxLength);
  uint16_t* time[8] = {&h.time.year, &h.time.month,  &h.time.dayOfWeek, &h.time.day,
                       &h.time.hour, &h.time.minute, &h.time.second,    &h.time.milliseconds};
  for (int i = 0; i < 8; ++i) *time[i] = plat::ReadLe16(data + kTimeOffset + 2 * i);
  h.playerName = FieldText(data + kNameOffset, kReplayNameField);
  h.playerKind = GetInt(data + kKindOffset);
  h.score = GetInt(data + kScoreOffset);
  h.averageFps = GetFloat(data + kFpsOffset);
  for (int i = 0; i < kReplayStages; ++i) {
    const uint8_t* p = data + kStagesOffset + kStageSize * i;
    ReplayHeaderStage& s = h.stages[i];
    s.present = GetInt(p + 0x00);
    s.stageIndex = GetInt(p + 0x04);
    s.dataOffset = GetInt(p + 0x08);
    s.keyDataSize = GetInt(p + 0x0c);
    s.scoreAtStart = GetInt(p + 0x10);
    s.scoreAtEnd = GetInt(p + 0x14);
    s.rate = GetFloat(p + 0x18);
    s.maxRate = GetFloat(p + 0x1c);
    s.graze = GetInt(p + 0x20);
    s.lives = GetInt(p + 0x24);
    s.bombs = GetInt(p + 0x28);
    s.fpsSampleCount = GetInt(p + 0x30);
    s.averageFps = GetFloat(p + 0x34);
    s.frameCount = GetInt(p + 0x38);
    s.randomSeed = plat::ReadLe32(p + 0x3c);
  }
  return true;
}

// Weighted by frames, so a long stage counts for more: 600 frames at 60 fps and 300 at 30 give
// 45000 / 900 = 50, not 45. Without frames the result is 0 instead of a division by zero.
float PlayAverageFps(const ReplayStageRecord stages[kReplayStages]) {
  double weighted = 0.0;
  double frames = 0.0;
  for (int i = 0; i < kReplayStages; ++i) {
    if (stages[i].present == 0) continue;
    weighted += static_cast<double>(stages[i].frameCount) * stages[i].averageFps;
    frames += stages[i].frameCount;
  }
  return frames > 0.0 ? static_cast<float>(weighted / frames) : 0.0f;
}

RecordFile BuildReplayFile(const ReplaySaveData& data) {
  ReplayHeader h;
  h.identity = data.identity;
  h.time = data.time;
  h.playerName = data.playerName;
  h.playerKind = data.playerKind;
  h.score = Low32(data.score);
  h.averageFps = PlayAverageFps(data.stages);
  int64_t offset = static_cast<int64_t>(kReplayHeaderSize);
  for (int i = 0; i < kReplayStages; ++i) {
    const ReplayStageRecord& r = data.stages[i];
    if (r.present == 0) continue;
    ReplayHeaderStage& s = h.stages[i];
    s.present = 1;
    s.stageIndex = r.stageIndex;
    s.dataOffset = Low32(offset);
    // The sizes come from their own fields here, while the records below are written from the
    // vectors. They must agree (fpsSampleCount with the number of samples), or DecodeReplayFile
    // refuses the file.
    s.keyDataSize = r.keyDataSize;
    s.scoreAtStart = r.scoreAtStart;
    s.scoreAtEnd = r.scoreAtEnd;
    s.rate = r.rateAtStart;
    s.maxRate = r.maxRateAtStart;
    s.graze = r.grazeAtStart;
    s.lives = r.livesAtStart;
    s.bombs = r.bombsAtStart;
    s.fpsSampleCount = r.fpsSampleCount;
    s.averageFps = r.averageFps;
    s.frameCount = r.frameCount;
    s.randomSeed = r.randomSeed;
    offset += static_cast<int64_t>(r.keyDataSize) + r.fpsSampleCount;
  }
  RecordFile file;
  const std::array<uint8_t, kReplayHeaderSize> header = EncodeReplayHeader(h);
  file.AddRecordData("Header", header.data(), header.size());
  file.AddRecordString("PlayerFileName", data.playerFileName);
  file.AddRecordString("PlayerPackFileName", data.playerPackFileName);
  file.AddRecordString("ReplayName", data.replayName);
  for (int i = 0; i < kReplayStages; ++i) {
    const ReplayStageRecord& r = data.stages[i];
    if (r.present == 0) continue;
    file.AddRecordData(FormatString("KeyData%d", i), r.keyData.data(), r.keyData.size());
    std::vector<uint8_t> fps(r.fpsSamples.size() * 4);
    for (size_t k = 0; k < r.fpsSamples.size(); ++k) PutInt(fps.data() + 4 * k, r.fpsSamples[k]);
    file.AddRecordData(FormatString("FpsData%d", i), fps.data(), fps.size());
  }
  if (data.commonData != nullptr) data.commonData->WriteToReplay(file);
  return file;
}

// Refuses at the first failed check and leaves in `out` whatever was filled by then, so `out` is
// usable only after true. Stage data is found by record name, and the header's dataOffset is not
// consulted.
bool DecodeReplayFile(const RecordFile& file, const std::string& identity, ReplayContents& out,
                      std::string& reason) {
  const std::vector<uint8_t> header = file.GetRecord("Header");
  if (!DecodeReplayHeader(header.data(), header.size(), out.header)) {
    return Refuse(reason, "no whole \"Header\" record");
  }
  // This reason is passed on without a prefix because ShowReplayRefusal compares it to pick its
  // message.
  if (out.header.identity != identity) return Refuse(reason, kReplayOfAnotherScriptReason);
  if (!file.HasRecord("PlayerFileName")) return Refuse(reason, "no \"PlayerFileName\" record");
  const std::vector<uint8_t> player = file.GetRecord("PlayerFileName");
  out.playerFileName.assign(player.begin(), player.end());
  out.hasPackRecord = file.HasRecord("PlayerPackFileName");
  const std::vector<uint8_t> pack = file.GetRecord("PlayerPackFileName");
  out.playerPackFileName.assign(pack.begin(), pack.end());
  // The records carry their length, so a NUL would survive into the string, and a C-string reader
  // would see a shorter path than the one stored.
  if (out.playerFileName.find('\0') != std::string::npos ||
      out.playerPackFileName.find('\0') != std::string::npos) {
    return Refuse(reason, "a player path holds a NUL");
  }

  for (int i = 0; i < kReplayStages; ++i) {
    const ReplayHeaderStage& s = out.header.stages[i];
    ReplayStageRecord& r = out.stages[i];
    // Clears what an earlier decode into the same `out` may have left, also for absent stages.
    r = ReplayStageRecord{};
    if (s.present == 0) continue;
    const std::string stage = FormatString("stage %d: ", i);
    if (s.present != 1) return Refuse(reason, stage + "present is neither 0 nor 1");
    if (s.stageIndex != i) return Refuse(reason, stage + "the record of another stage");
    // The lower bound also rules out negative sizes before the cast to size_t further down.
    if (s.keyDataSize < static_cast<int32_t>(kReplayBlockFixedSize) ||
        s.keyDataSize > kReplayMaxKeyDataSize) {
      return Refuse(reason, stage + "key-data size out of range");
    }
    if (s.fpsSampleCount < 1 || s.fpsSampleCount > kReplayMaxFpsSamples) {
      return Refuse(reason, stage + "fps sample count out of range");
    }
    if (s.frameCount < 0) return Refuse(reason, stage + "negative frame count");
    // The finite checks are needed besides the comparisons, which are all false for NaN and would
    // let it pass. A rate equal to the maximum is accepted.
    if (!std::isfinite(s.rate) || !std::isfinite(s.maxRate) || s.rate < 1.0f ||
        s.rate > s.maxRate) {
      return Refuse(reason, stage + "rate out of range");
    }
    // The lives at a stage start come from the play rules: any number from 1 up (0 without a
    // player); no play records fewer.
    if (s.lives < 0) return Refuse(reason, stage + "lives out of range");
    // The bombs are a 32-bit real of any integer value, recorded truncated: only a value such a
    // real gives back can be recorded.
    if (RealToInt(static_cast<float>(s.bombs)) != s.bombs) {
      return Refuse(reason, stage + "bombs out of range");
    }
    if (!std::isfinite(s.averageFps)) return Refuse(reason, stage + "average fps not finite");
    const std::vector<uint8_t> keys = file.GetRecord(FormatString("KeyData%d", i));
    if (keys.size() != static_cast<size_t>(s.keyDataSize)) {
      return Refuse(reason, stage + "key data of another size than the header's");
    }
    // `stage + reason` is built as a new string before Refuse assigns it, so reading and setting
    // the same `reason` here works.
    if (!CheckKeyBlock(keys, reason)) return Refuse(reason, stage + reason);
    const std::vector<uint8_t> fps = file.GetRecord(FormatString("FpsData%d", i));
    // This size match is what keeps the GetInt loop below inside `fps`.
    if (fps.size() != static_cast<size_t>(s.fpsSampleCount) * 4) {
      return Refuse(reason, stage + "fps data of another size than the header's");
    }
    r.present = 1;
    r.stageIndex = s.stageIndex;
    r.keyDataSize = s.keyDataSize;
    r.scoreAtStart = s.scoreAtStart;
    r.scoreAtEnd = s.scoreAtEnd;
    r.rateAtStart = s.rate;
    r.maxRateAtStart = s.maxRate;
    r.grazeAtStart = s.graze;
    r.livesAtStart = s.lives;
    r.bombsAtStart = s.bombs;
    r.averageFps = s.averageFps;
    r.frameCount = s.frameCount;
    r.fpsSampleCount = s.fpsSampleCount;
    r.randomSeed = s.randomSeed;
    r.keyData = keys;
    r.fpsSamples.resize(static_cast<size_t>(s.fpsSampleCount));
    for (size_t k = 0; k < r.fpsSamples.size(); ++k) r.fpsSamples[k] = GetInt(fps.data() + 4 * k);
  }
  // Absent stages were skipped above, so stage 0 needs its own check.
  if (out.stages[0].present != 1) return Refuse(reason, "stage 0 is not in the replay");
  return true;
}

ReplayListRead ReadReplayForList(const std::string& path, ReplayHeader& header,
                                 std::string& replay_name) {
  // Anyone can put a file here: a folder, a pipe or a link to a device is never opened, and a
  // huge file is not read whole.
  if (!plat::IsRegularFile(path)) return ReplayListRead::kUnreadable;
  plat::File file;
  if (!file.OpenRead(path)) return ReplayListRead::kUnreadable;
  const int64_t size = file.Size();
  // Checked before the allocation. A file of exactly 256 MiB is still read.
  if (size < 0 || size > kMaxListedFileSize) return ReplayListRead::kUnreadable;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return ReplayListRead::kUnreadable;
  RecordFile records;
  if (!records.Parse(bytes)) return ReplayListRead::kUnreadable;
  // A file that parses but has no header gets its own result, apart from one that cannot be read.
  if (!records.HasRecord("Header")) return ReplayListRead::kNoHeader;
  const std::vector<uint8_t> h = records.GetRecord("Header");
  // A short header is damage: the file reads as unreadable rather than as a replay.
  if (!DecodeReplayHeader(h.data(), h.size(), header)) return ReplayListRead::kUnreadable;
  replay_name = records.GetRecordAsString("ReplayName");
  return ReplayListRead::kHeader;
}

std::string ReplaySlotPath(const std::string& script_path, int slot) {
  // Slot 3 of "script\boss.txt" gives "replay\boss_replay03.dat"; the precision pads the slot to
  // two digits.
  return "replay\\" + FormatString("%s_replay%.2d.dat", BareFileName(script_path).c_str(), slot);
}

std::string ReplayIdentityOf(const std::string& script_path, const std::string& title) {
  std::string identity = kReplayIdentityPrefix;
  identity += GetFileNameWithExtension(script_path);
  identity += title;
  // Cut to the field length and then at the first NUL, just as FieldText reads the field back.
  // Without this a long title would never equal its own decoded identity.
  if (identity.size() > kReplayIdentityMaxLength) identity.resize(kReplayIdentityMaxLength);
  const size_t nul = identity.find('\0');
  if (nul != std::string::npos) identity.resize(nul);
  return identity;
}

namespace {

std::string RowTail(const ReplayHeader& h, const std::string& replay_name) {
  // The %.9d pads the score with zeros to nine digits, so 12345 shows as 000012345. Names shorter
  // than eight bytes are padded on the right and longer ones are not cut, which shifts the rest of
  // the row.
  return FormatString("%-8s %.9d %-8s (%.2ffps) [%d/%.2d/%.2d %.2d:%.2d]", h.playerName.c_str(),
                      h.score, replay_name.c_str(), static_cast<double>(h.averageFps), h.time.year,
                      h.time.month, h.time.day, h.time.hour, h.time.minute);
}

}  // namespace

std::string ReplaySlotRowText(int slot, const ReplayHeader& header, const std::string& replay_name) {
  return FormatString("%.2d ", slot) + RowTail(header, replay_name);
}

std::string ReplayListRowText(const std::string& label, const ReplayHeader& header,
                              const std::string& replay_name) {
  // The label stands right-aligned in five columns: "7" gets four spaces before it.
  return FormatString("%5s ", label.c_str()) + RowTail(header, replay_name);
}

void ShowReplayRefusal(const std::string& path, const std::string& reason) {
  // Any reason but the one for another script shows the general damage text; the detailed reason
  // is not in the box, and StartPlay logs it.
  std::string text = cp932::Lit(reason == kReplayOfAnotherScriptReason
                                    ? stg_play_texts::kReplayOfAnotherScript
                                    : stg_play_texts::kReplayDamaged);
  text += path;
  plat::ShowMessageBox(plat::GameWindowOwner(), text, stg_play_texts::kReplayRefusalCaption,
                       plat::kMbOk);
}
