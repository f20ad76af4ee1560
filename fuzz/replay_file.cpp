// fuzz-libs: qv_stg qv_script qv_directx qv_base qv_platform
// Replay files on arbitrary bytes: the record file, the header and every stage's records are
// read within the input, and a replay the checks accept saves again into a file that reads back
// the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/record_file.h"
#include "stg/play/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RecordFile file;
  if (!file.Parse(data, size)) return 0;
  ReplayHeader header;
  const std::vector<uint8_t> h = file.GetRecord("Header");
  if (!DecodeReplayHeader(h.data(), h.size(), header)) return 0;
  // A header that encodes again gives the same fields.
  const auto bytes = EncodeReplayHeader(header);
  ReplayHeader again;
  if (!DecodeReplayHeader(bytes.data(), bytes.size(), again) || again.identity != header.identity ||
      again.playerName != header.playerName) {
    std::abort();
  }
  (void)ReplaySlotRowText(0, header, file.GetRecordAsString("ReplayName"));

  ReplayContents contents;
  std::string reason;
  if (!DecodeReplayFile(file, header.identity, contents, reason)) return 0;
  ReplaySaveData save;
  save.identity = header.identity;
  save.playerName = header.playerName;
  save.playerKind = header.playerKind;
  save.score = header.score;
  save.playerFileName = contents.playerFileName;
  save.playerPackFileName = contents.playerPackFileName;
  save.stages = contents.stages;
  save.time = header.time;
  ReplayContents back;
  if (!DecodeReplayFile(BuildReplayFile(save), header.identity, back, reason)) std::abort();
  for (int i = 0; i < kReplayStages; ++i) {
    if (back.stages[i].keyData != contents.stages[i].keyData ||
        back.stages[i].fpsSamples != contents.stages[i].fpsSamples) {
      std::abort();
    }
  }
  return 0;
}
