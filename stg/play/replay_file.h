// Replay files: a "DATA_FILE" record file holding, in this order, "Header" (the 1004-byte header
// below), "PlayerFileName", "PlayerPackFileName" (always written, may be empty), "ReplayName",
// for each present stage "KeyData%d" then "FpsData%d" (int32 samples), then the common data
// kept for the replay ("CommonData" or "CommonData_" + the area's name).
//
// Header (little-endian, offsets from the start of the record):
//   0x000  512  replay identity, NUL-terminated (so at most 511 bytes), the rest zero
//   0x200   16  local time of saving: year, month, day of week, day, hour, minute, second,
//               milliseconds (uint16 each)
//   0x210    8  player name, zero-padded (8 characters fill it with no terminator)
//   0x218    8  zero
//   0x220    4  int32 player kind
//   0x224    4  int32 score, low 32 bits
//   0x228    4  float average fps of the play
//   0x22c  7x64 stage records 0 to 6 (all zero for a stage not present):
//     0x00 present (1)  0x04 stage index  0x08 data offset  0x0c key-data size
//     0x10 score at start  0x14 score at end  0x18 rate (float)  0x1c maximum rate (float)
//     0x20 graze  0x24 lives  0x28 bombs  0x2c zero  0x30 fps sample count
//     0x34 average fps (float)  0x38 frame count  0x3c random seed (uint32)
//   The data offset is 1004 plus, over the present stages before it, key-data size + fps sample
//   count (a count, not bytes: kept as it always was; nothing reads it).
//
// Replays are passed between players: a file is outside input, and nothing of it is used before
// every count, size and value was checked against the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/record_file.h"
#include "stg/play/replay_stage_record.h"

class CommonDataAreaList;

constexpr size_t kReplayHeaderSize = 1004;
constexpr size_t kReplayIdentityField = 512;
// The longest identity: the field keeps its last byte for the terminator. A field that has none
// reads as the bytes before that one, so every header reads as it encodes again.
constexpr size_t kReplayIdentityMaxLength = kReplayIdentityField - 1;
constexpr size_t kReplayNameField = 8;
constexpr int kReplayStages = 7;
constexpr char kReplayIdentityPrefix[] = "qv_lar010v";
// The engine's own archive: never a player's.
constexpr char kEngineArchiveName[] = "qv_lar.dat";

// Bounds of a replay's values; a file beyond them is damaged or made to harm.
constexpr int32_t kReplayMaxKeyDataSize = 64 * 1024 * 1024;
constexpr int32_t kReplayMaxFpsSamples = 16 * 1024 * 1024;
constexpr int32_t kReplayMaxRecordedKeys = 64;

// The local time of saving, in the header's field order.
struct ReplayTime {
  uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0,
           milliseconds = 0;
  bool operator==(const ReplayTime&) const = default;
};

// The local time now; tests put a fixed time in its place (null restores the real one).
ReplayTime ReplayLocalTime();
void SetReplayTimeSource(std::function<ReplayTime()> source);

// One stage record of the header.
struct ReplayHeaderStage {
  int32_t present = 0;
  int32_t stageIndex = 0;
  int32_t dataOffset = 0;
  int32_t keyDataSize = 0;
  int32_t scoreAtStart = 0;
  int32_t scoreAtEnd = 0;
  float rate = 0.0f;
  float maxRate = 0.0f;
  int32_t graze = 0;
  int32_t lives = 0;
  int32_t bombs = 0;
  int32_t fpsSampleCount = 0;
  float averageFps = 0.0f;
  int32_t frameCount = 0;
  uint32_t randomSeed = 0;
};

struct ReplayHeader {
  std::string identity;    // up to its NUL, at most 512 bytes
  ReplayTime time;
  std::string playerName;  // up to its NUL, at most 8 bytes
  int32_t playerKind = 0;
  int32_t score = 0;
  float averageFps = 0.0f;
  ReplayHeaderStage stages[kReplayStages];
};

// The 1004 bytes of a header (identity cut to 511 bytes, name to 8).
std::array<uint8_t, kReplayHeaderSize> EncodeReplayHeader(const ReplayHeader& header);
// Reads the first 1004 of `size` bytes; false when there are fewer.
bool DecodeReplayHeader(const uint8_t* data, size_t size, ReplayHeader& header);

// What a play saves: its start states per stage, its player and its common data.
struct ReplaySaveData {
  std::string identity;
  std::string playerName;
  int32_t playerKind = 0;
  int64_t score = 0;
  std::string playerFileName;
  std::string playerPackFileName;
  std::string replayName;
  const ReplayStageRecord* stages = nullptr;  // kReplayStages records
  const CommonDataAreaList* commonData = nullptr;
  ReplayTime time;
};

// The replay file's records in their order (the header's offsets and averages computed here).
RecordFile BuildReplayFile(const ReplaySaveData& data);

// The play's average fps: frames × average summed over the present stages, over their frames;
// 0 without frames.
float PlayAverageFps(const ReplayStageRecord stages[kReplayStages]);

// A replay as the loader takes it, every part checked.
struct ReplayContents {
  ReplayHeader header;
  std::string playerFileName;
  bool hasPackRecord = false;
  std::string playerPackFileName;
  ReplayStageRecord stages[kReplayStages];
};

// Checks and reads a loaded replay file: the header whole, its identity equal to `identity`,
// each present stage's sizes against its records and its values in range, its key block whole
// and in order, stage 0 present, the player's file named. False with the reason (for the log)
// when anything is wrong; `out` is then unspecified.
bool DecodeReplayFile(const RecordFile& file, const std::string& identity, ReplayContents& out,
                      std::string& reason);
// The reason of a replay whose identity is not the played script's.
constexpr char kReplayOfAnotherScriptReason[] = "the replay of another script";

// How a listed file reads: not at all, without a "Header" record, or with its header.
enum class ReplayListRead { kUnreadable, kNoHeader, kHeader };
// Reads a file of the replay folder for the lists: only a regular file of at most the size cap
// is opened. `replay_name` gets the "ReplayName" record ("NULL" when missing or empty).
ReplayListRead ReadReplayForList(const std::string& path, ReplayHeader& header,
                                 std::string& replay_name);

// "replay\" + "%s_replay%.2d.dat" of the script's file name (no folder, no extension) and the slot.
std::string ReplaySlotPath(const std::string& script_path, int slot);
// The replay identity of a script: the prefix, the script path's file name and extension, the
// title; cut to 511 bytes and at a NUL, so the lists and the play build the same text.
std::string ReplayIdentityOf(const std::string& script_path, const std::string& title);

// The row texts of the lists: "%.2d %-8s %.9d %-8s (%.2ffps) [%d/%.2d/%.2d %.2d:%.2d]" for a
// slot, "%5s ..." with the label for the detail screen's list.
std::string ReplaySlotRowText(int slot, const ReplayHeader& header, const std::string& replay_name);
std::string ReplayListRowText(const std::string& label, const ReplayHeader& header,
                              const std::string& replay_name);

// The box of a refused replay ("ReplayError"), naming the file: a replay of another script says
// so, any other reason (`reason` as DecodeReplayFile gives it) that the file is damaged.
void ShowReplayRefusal(const std::string& path, const std::string& reason);
