// Replay files: the header's bytes and the records' order, saving and loading through the
// stage-play object, hostile files refused before anything of the play is touched, an
// interrupted save, and the reading of listed files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "directx/replay_input_block.h"
#include "play_fixture.h"
#include "platform/cp932.h"
#include "platform/fs.h"
#include "stg/play/play_start.h"
#include "stg/play/replay_file.h"
#include "stg/player/player_base.h"

namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, because
// shifting a byte of 0x80 or more, such as the 0xDE of the seed, would reach the sign bit of an
// int. The caller must make sure that four bytes are there.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Copies the bits instead of converting the number, so the value is exactly the one stored.
float LeFloat(const std::vector<uint8_t>& b, size_t at) {
  const uint32_t bits = Le32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Builds a real key block with the engine's own writer, for ten key ids. The edits further down
// rely on its layout: the id count at byte 11, the ids from 15, the event count at 15 + 40 = 55
// and the events from 59, twelve bytes each. Changing the number of ids moves all that follows
// them.
std::vector<uint8_t> KeyBlock(const std::vector<ReplayInputEvent>& events) {
  const std::vector<int32_t> ids = {0, 1, 2, 3, 5, 10, 8, 9, 11, 13};
  std::vector<uint8_t> block(ReplayInputBlockSize(ids.size(), events.size()));
  WriteReplayInputBlock(block.data(), ids, events);
  return block;
}

// Makes a stage record that is consistent in itself, as loading demands: sizes match their data
// and the rate lies below its maximum. The scores depend on the index, so mixed-up stages show.
ReplayStageRecord Stage(int index, std::vector<ReplayInputEvent> events, int32_t frames) {
  ReplayStageRecord r;
  r.present = 1;
  r.stageIndex = index;
  r.keyData = KeyBlock(events);
  r.keyDataSize = static_cast<int32_t>(r.keyData.size());
  r.scoreAtStart = 100 * index;
  r.scoreAtEnd = 100 * index + 50;
  r.rateAtStart = 1.5f;
  r.maxRateAtStart = 10.0f;
  r.grazeAtStart = 7;
  r.livesAtStart = 3;
  r.bombsAtStart = 2;
  r.frameCount = frames;
  // One sample per full 60 frames and one more: 120 frames give 2 + 1 = 3, and 10 frames give 1.
  // There is always at least one, so `back()` below is valid.
  r.fpsSampleCount = frames / 60 + 1;
  r.fpsSamples.assign(static_cast<size_t>(r.fpsSampleCount), 60);
  // The last sample differs from the others, so a reader that loses or shifts samples is noticed.
  r.fpsSamples.back() = 0;
  r.averageFps = 60.0f;
  // Has its top bit set, which shows any path that treats the seed as a signed or smaller number.
  r.randomSeed = 0xDEADBEEF;
  return r;
}

// The third value is the day of the week, not the day: 2026/12/15 is a Tuesday, day 2, at
// 19:07:30.125.
const ReplayTime kTime{2026, 12, 2, 15, 19, 7, 30, 125};

TEST(ReplayFileFormat, HeaderBytesAndRecordOrderOfTwoStages) {
  // Stage 1 is left out on purpose, so the test sees what a gap does to the header, to the record
  // names and to the offset of stage 2.
  ReplayStageRecord stages[kReplayStages];
  stages[0] = Stage(0, {{0, 8, 1}, {1, 8, 3}, {30, 8, 2}}, 120);
  stages[2] = Stage(2, {}, 60);
  // A different rate and length for each stage make the overall average tell a weighted mean from
  // a plain one, which would be 45.
  stages[2].averageFps = 30.0f;
  ReplaySaveData data;
  data.identity = "qv_lar010vstage.txtTitle";
  data.playerName = "ABCDEFGH";
  data.playerKind = 10;
  // Does not fit into 32 bits; the header's field is expected to keep only the low half.
  data.score = 0x100001234LL;
  data.playerFileName = "SORAN";
  data.replayName = "Soran";
  data.stages = stages;
  data.time = kTime;
  RecordFile file = BuildReplayFile(data);

  std::vector<std::string> names;
  for (const RecordFileEntry& e : file.GetRecords()) names.push_back(e.name);
  // Names and order are both fixed. The absent stage 1 has neither a KeyData1 nor an FpsData1
  // record.
  EXPECT_EQ(names, (std::vector<std::string>{"Header", "PlayerFileName", "PlayerPackFileName",
                                             "ReplayName", "KeyData0", "FpsData0", "KeyData2",
                                             "FpsData2"}));
  EXPECT_TRUE(file.GetRecord("PlayerPackFileName").empty());  // written though empty

  const std::vector<uint8_t> h = file.GetRecord("Header");
  // The stage blocks start at 0x22c = 556 and take 64 bytes each, so 1004 leaves room for (1004 -
  // 556) / 64 = 7 stages.
  ASSERT_EQ(h.size(), 1004u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data())), data.identity);
  EXPECT_TRUE(std::all_of(h.begin() + data.identity.size(), h.begin() + 0x200,
                          [](uint8_t b) { return b == 0; }));
  const uint16_t time[8] = {2026, 12, 2, 15, 19, 7, 30, 125};
  // The time is eight 16-bit numbers, low byte first, in the order of kTime.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h[0x200 + 2 * i] | h[0x201 + 2 * i] << 8, time[i]) << i;
  EXPECT_EQ(std::string(h.begin() + 0x210, h.begin() + 0x218), "ABCDEFGH");  // no terminator
  EXPECT_EQ(Le32(h, 0x218), 0u);
  EXPECT_EQ(Le32(h, 0x21c), 0u);
  EXPECT_EQ(Le32(h, 0x220), 10u);
  EXPECT_EQ(Le32(h, 0x224), 0x1234u);  // low 32 bits of the score
  // (120 × 60 + 60 × 30) / 180
  EXPECT_FLOAT_EQ(LeFloat(h, 0x228), 50.0f);

  // Stage blocks lie at their index, absent ones included, so stage 2 starts two blocks on, at
  // 0x2ac.
  const size_t s0 = 0x22c, s2 = 0x22c + 2 * 64;
  EXPECT_EQ(Le32(h, s0 + 0x00), 1u);
  EXPECT_EQ(Le32(h, s0 + 0x04), 0u);
  // The first stage's data offset is simply the header's size.
  EXPECT_EQ(Le32(h, s0 + 0x08), 1004u);
  EXPECT_EQ(Le32(h, s0 + 0x0c), stages[0].keyData.size());
  EXPECT_EQ(Le32(h, s0 + 0x10), 0u);
  // Start and end score are 100 × 0 and 100 × 0 + 50 for stage 0.
  EXPECT_EQ(Le32(h, s0 + 0x14), 50u);
  EXPECT_FLOAT_EQ(LeFloat(h, s0 + 0x18), 1.5f);
  EXPECT_FLOAT_EQ(LeFloat(h, s0 + 0x1c), 10.0f);
  EXPECT_EQ(Le32(h, s0 + 0x20), 7u);
  EXPECT_EQ(Le32(h, s0 + 0x24), 3u);
  EXPECT_EQ(Le32(h, s0 + 0x28), 2u);
  EXPECT_EQ(Le32(h, s0 + 0x2c), 0u);
  EXPECT_EQ(Le32(h, s0 + 0x30), 3u);
  EXPECT_FLOAT_EQ(LeFloat(h, s0 + 0x34), 60.0f);
  EXPECT_EQ(Le32(h, s0 + 0x38), 120u);
  EXPECT_EQ(Le32(h, s0 + 0x3c), 0xDEADBEEFu);
  // Stage 1 is absent: 64 zero bytes. Stage 2's offset adds stage 0's key bytes and its count
  // of fps samples (a count, not bytes).
  EXPECT_TRUE(std::all_of(h.begin() + 0x22c + 64, h.begin() + 0x22c + 128,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(Le32(h, s2 + 0x08), 1004u + stages[0].keyData.size() + 3u);
  EXPECT_EQ(Le32(h, s2 + 0x04), 2u);
  EXPECT_EQ(file.GetRecord("KeyData0"), stages[0].keyData);
  const std::vector<uint8_t> fps = file.GetRecord("FpsData0");
  // Three samples of four bytes each. The check comes before the reads at 0 and 8, which do not
  // test the size themselves.
  ASSERT_EQ(fps.size(), 12u);
  EXPECT_EQ(Le32(fps, 0), 60u);
  EXPECT_EQ(Le32(fps, 8), 0u);

  // A shorter name is zero-padded; the identity is cut to 511 bytes and keeps its terminator.
  data.playerName = "ABC";
  // Longer than its field, while the stages stay the same, so the offsets read back below can
  // still be worked out from them.
  data.identity = std::string(600, 'i');
  const std::vector<uint8_t> h2 = BuildReplayFile(data).GetRecord("Header");
  // The length is given because a plain literal would end at its first zero byte, and the padding
  // is what is being compared.
  EXPECT_EQ(std::string(h2.begin() + 0x210, h2.begin() + 0x218), std::string("ABC\0\0\0\0\0", 8));
  EXPECT_EQ(h2[510], 'i');
  EXPECT_EQ(h2[511], 0);
  ReplayHeader back;
  ASSERT_TRUE(DecodeReplayHeader(h2.data(), h2.size(), back));
  EXPECT_EQ(back.identity.size(), 511u);
  EXPECT_EQ(back.time, kTime);
  EXPECT_EQ(back.stages[2].dataOffset, static_cast<int32_t>(1004 + stages[0].keyData.size() + 3));
  // One byte less than a whole header must be refused rather than read in part.
  EXPECT_FALSE(DecodeReplayHeader(h2.data(), 1003, back));
}

TEST(ReplayFileFormat, NamesAndRowTexts) {
  // The slot file takes the script's name without folder and extension, and a slot number of two
  // digits.
  EXPECT_EQ(ReplaySlotPath("script\\boss\\Frost.txt", 3), "replay\\Frost_replay03.dat");
  EXPECT_EQ(ReplayIdentityOf("script\\boss\\Frost.txt", "Frost"), "qv_lar010vFrost.txtFrost");
  ReplayHeader h;
  h.playerName = "ABC";
  h.score = 12345;
  // Shown with two decimals, so 59.996 is rounded up to 60.00 and not cut to 59.99.
  h.averageFps = 59.996f;
  h.time = kTime;
  // The name is padded to eight characters and the score to nine digits, which keeps the columns
  // aligned from row to row.
  EXPECT_EQ(ReplaySlotRowText(3, h, "NULL"), "03 ABC      000012345 NULL     (60.00fps) [2026/12/15 19:07]");
  EXPECT_EQ(ReplayListRowText("No.00", h, "Soran"),
            "No.00 ABC      000012345 Soran    (60.00fps) [2026/12/15 19:07]");
  // The shorter label is padded on both sides to the six characters that "No.00 " takes, so the
  // columns after it line up.
  EXPECT_EQ(ReplayListRowText("User", h, "Soran").substr(0, 6), " User ");
}

// The identity field holds at most 511 bytes and its terminator: a field of 512 bytes without
// one, or an identity longer than the field, reads as its first 511 bytes, and every header
// reads back as it encodes again. What the engine makes of a long path and title fills the
// field to the same 511 bytes.
TEST(ReplayFileFormat, TheIdentityFieldReadsAsItIsWrittenWhateverItsLength) {
  const std::string longest(kReplayIdentityMaxLength, 'a');
  const struct {
    const char* what;
    std::vector<uint8_t> field;  // the header's first bytes
    std::string identity;        // as read
  } rows[] = {
      {"empty", {}, ""},
      {"short", {'q', 'v', 0, 'x'}, "qv"},
      {"511 bytes and the terminator", std::vector<uint8_t>(511, 'a'), longest},
      {"512 bytes without a terminator", std::vector<uint8_t>(512, 'a'), longest},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Everything after the field is zero, so a reader that ran past 512 unterminated bytes would
    // stop one byte late and return 512 characters instead of 511.
    std::vector<uint8_t> bytes(kReplayHeaderSize, 0);
    std::copy(row.field.begin(), row.field.end(), bytes.begin());
    ReplayHeader h;
    ASSERT_TRUE(DecodeReplayHeader(bytes.data(), bytes.size(), h));
    EXPECT_EQ(h.identity, row.identity);
    const auto again = EncodeReplayHeader(h);
    // Encoding puts the terminator back even when the field was read without one, so a second
    // reading gives the same text.
    EXPECT_EQ(again[kReplayIdentityMaxLength], 0);
    ReplayHeader back;
    ASSERT_TRUE(DecodeReplayHeader(again.data(), again.size(), back));
    EXPECT_EQ(back.identity, h.identity);
  }
  ReplayHeader made;
  // Path and title together are longer than 511 bytes. The size check shows that the identity is
  // already cut when it is made, not only when it is written.
  made.identity = ReplayIdentityOf("script\\" + std::string(300, 'p') + ".txt", std::string(300, 't'));
  ASSERT_EQ(made.identity.size(), kReplayIdentityMaxLength);
  ReplayHeader read;
  const auto bytes = EncodeReplayHeader(made);
  ASSERT_TRUE(DecodeReplayHeader(bytes.data(), bytes.size(), read));
  EXPECT_EQ(read.identity, made.identity);
  // Now longer than the engine would make it, so the cutting has to happen in the encoder.
  made.identity += "past the field";
  const auto cut = EncodeReplayHeader(made);
  ASSERT_TRUE(DecodeReplayHeader(cut.data(), cut.size(), read));
  EXPECT_EQ(read.identity, made.identity.substr(0, kReplayIdentityMaxLength));
}

// A play of a stage script, saved and loaded through the stage-play object.
class ReplayLoad : public playtest::PlayFixture {
 protected:
  // One entry serves both the saved identity and the start of the play. Loading compares the two,
  // so they must come from the same script and title.
  static ScriptEntry Entry() { return playtest::StageEntry(); }
  void SetUp() override {
    PlayFixture::SetUp();
    app.Write("script/stage.txt", "#Quillvane[Stage]\nscript_stage_main { @MainLoop { } }\n");
    app.Write("player/p.txt", "#Quillvane[Player]\n");
    // The explicit length makes the trailing zero bytes part of the file; a plain literal would
    // stop after the letters.
    app.Write("player/p.dat", std::string("PACK_FILE\0\0\0\0\0", 14));  // an empty archive
    app.Write("player/junk.dat", "no archive");
    stages[0] = Stage(0, {{0, 8, 1}, {1, 8, 3}}, 120);
  }
  void TearDown() override {
    // The time source is set through a free function, so a fixed clock would otherwise stay in
    // place for the tests that follow.
    SetReplayTimeSource(nullptr);
    PlayFixture::TearDown();
  }
  // Describes a replay that loads as it is, with a built-in player. Each refusal test changes one
  // thing in it, so the refusal can be put down to that change.
  ReplaySaveData Data() {
    ReplaySaveData d;
    d.identity = ReplayIdentityOf(Entry().path, Entry().title);
    d.playerName = "NAME";
    d.playerKind = 0;
    d.playerFileName = "SORAN";
    d.replayName = "Soran";
    d.stages = stages;
    d.time = kTime;
    return d;
  }
  // Writes the file from the data, its records changed by `edit`.
  std::string Write(const ReplaySaveData& data,
                    const std::function<void(std::vector<RecordFileEntry>&)>& edit = {}) {
    // The edit works on a copy of the records, and the file is then built anew. A record that was
    // shortened or removed therefore still sits in a well-formed file, and what gets refused is
    // its content.
    std::vector<RecordFileEntry> records = BuildReplayFile(data).GetRecords();
    if (edit) edit(records);
    RecordFile file;
    for (const RecordFileEntry& e : records) file.AddRecord(e.name, e.data);
    EXPECT_TRUE(file.Save(app.In("replay.dat")));
    return app.In("replay.dat");
  }
  ReplayStageRecord stages[kReplayStages];
};

// Returns a reference, so an edit changes the record in place. An unknown name fails the test; the
// vector is static so that the returned reference stays valid.
std::vector<uint8_t>& Record(std::vector<RecordFileEntry>& records, const std::string& name) {
  for (RecordFileEntry& e : records) {
    if (e.name == name) return e.data;
  }
  ADD_FAILURE() << "no record " << name;
  static std::vector<uint8_t> none;
  return none;
}

// The counterpart of Le32, lowest byte first. It overwrites four bytes and never grows the record,
// so all of them must already exist.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Goes through the bits, so a NaN reaches the file as it is.
void PutF(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put(b, at, v);
}

TEST_F(ReplayLoad, SaveThenLoadGivesBackEveryStageFieldAndThePlayer) {
  CSTGSystem* play = AddPlay();
  // Must be the same here and in the second play, since a replay with another identity is refused.
  play->SetReplayIdentity(Entry().path, Entry().title);
  PlayerInfoRecord player;
  player.scriptPath = "player\\p.txt";
  player.archivePath = "player\\p.dat";
  player.replayName = "Pee";
  player.playerKind = 2;
  play->SetPlayerInfo(player);
  // The low 32 bits are 0x80000000, which the header gives back as a negative score: the list
  // reads a signed field.
  play->m_score = 0x180000000LL;
  play->m_stageRecords[0] = Stage(0, {{0, 8, 1}, {5, 0, 1}}, 150);
  play->m_stageRecords[3] = Stage(3, {}, 10);
  SetReplayTimeSource([] { return kTime; });
  // Two letters too many for the name field; the list below must show only the first eight.
  ASSERT_TRUE(play->SaveReplay("replay\\stage_replay00.dat", "ABCDEFGHIJ"));
  ASSERT_TRUE(plat::IsRegularFile(app.In("replay\\stage_replay00.dat")));

  ReplayHeader header;
  std::string name;
  ASSERT_EQ(ReadReplayForList(app.In("replay\\stage_replay00.dat"), header, name),
            ReplayListRead::kHeader);
  EXPECT_EQ(header.playerName, "ABCDEFGH");
  EXPECT_EQ(header.score, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(name, "Pee");
  // The first play goes before the second is made, so what the second one knows can only come from
  // the file.
  tasks->DeleteTask(TASK_STG_SYSTEM);

  CSTGSystem* again = AddPlay();
  again->SetReplayIdentity(Entry().path, Entry().title);
  ASSERT_TRUE(again->LoadReplay(app.In("replay\\stage_replay00.dat")));
  EXPECT_EQ(again->GetPlayerInfo().scriptPath, "player\\p.txt");
  EXPECT_EQ(again->GetPlayerInfo().archivePath, "player\\p.dat");
  EXPECT_EQ(again->GetPlayerInfo().playerKind, 2);
  // Loading takes a hold on the player's archive, which the play keeps until its end.
  EXPECT_EQ(GetArchiveList().Holds("player\\p.dat"), 1);
  for (int i : {0, 3}) {
    // Builds the expected record afresh with the same arguments, so it owes nothing to the play
    // that was saved.
    const ReplayStageRecord want = Stage(i, i == 0 ? std::vector<ReplayInputEvent>{{0, 8, 1}, {5, 0, 1}}
                                                   : std::vector<ReplayInputEvent>{},
                                         i == 0 ? 150 : 10);
    const ReplayStageRecord& got = again->m_stageRecords[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got.present, 1);
    EXPECT_EQ(got.stageIndex, i);
    EXPECT_EQ(got.keyData, want.keyData);
    EXPECT_EQ(got.keyDataSize, want.keyDataSize);
    EXPECT_EQ(got.scoreAtStart, want.scoreAtStart);
    EXPECT_EQ(got.scoreAtEnd, want.scoreAtEnd);
    EXPECT_EQ(got.rateAtStart, want.rateAtStart);
    EXPECT_EQ(got.maxRateAtStart, want.maxRateAtStart);
    EXPECT_EQ(got.grazeAtStart, want.grazeAtStart);
    EXPECT_EQ(got.livesAtStart, want.livesAtStart);
    EXPECT_EQ(got.bombsAtStart, want.bombsAtStart);
    EXPECT_EQ(got.averageFps, want.averageFps);
    EXPECT_EQ(got.frameCount, want.frameCount);
    EXPECT_EQ(got.fpsSamples, want.fpsSamples);
    EXPECT_EQ(got.fpsSampleCount, want.fpsSampleCount);
    EXPECT_EQ(got.randomSeed, want.randomSeed);
  }
  // A stage between two recorded ones stays absent instead of being filled from its neighbours.
  EXPECT_EQ(again->m_stageRecords[1].present, 0);
  tasks->DeleteTask(TASK_STG_SYSTEM);
  EXPECT_EQ(GetArchiveList().Holds("player\\p.dat"), 0);  // the play's end gave it back
}

TEST_F(ReplayLoad, AFileWithoutThePackRecordKeepsTheArchivePathAndTakesNoOtherOwnersHold) {
  const std::string path = Write(Data(), [](std::vector<RecordFileEntry>& r) {
    r.erase(std::find_if(r.begin(), r.end(),
                         [](const RecordFileEntry& e) { return e.name == "PlayerPackFileName"; }));
  });
  // The player select's hold on the archive of the player it chose.
  ASSERT_TRUE(GetArchiveList().Add("player\\p.dat"));
  // Only the archive path is set. The script path must come from the file, the archive path from
  // here, because the file no longer says anything about it.
  PlayerInfoRecord saved;
  saved.archivePath = "player\\p.dat";
  // The third argument, the path of a replay, turns the start into a playback.
  CSTGPlayState* play = StartPlay(Entry(), saved, &path);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->GetPlayerInfo().archivePath, "player\\p.dat");
  EXPECT_EQ(play->GetPlayerInfo().scriptPath, "SORAN");
  EXPECT_EQ(GetArchiveList().Holds("player\\p.dat"), 2);  // the select's and the play's own
  g_pSystem->EndScene(1);
  EXPECT_EQ(g_pSTGSystem, nullptr);
  // Ending the play gives back its own hold only; the select's must outlast it.
  EXPECT_EQ(GetArchiveList().Holds("player\\p.dat"), 1);
}

TEST_F(ReplayLoad, HostileReplaysAreRefusedWithABoxAndLeaveNoPlayNorArchive) {
  using Records = std::vector<RecordFileEntry>;
  const size_t s0 = 0x22c;
  // `data` changes the values before the file is built and `edit` the finished records, for states
  // the builder would not produce. Either may be empty, and the loop and Write test for that.
  struct Case {
    const char* what;
    std::function<void(ReplaySaveData&)> data;
    std::function<void(Records&)> edit;
    bool anotherScript = false;  // the box says so; every other refusal calls the file damaged
  };
  // Turns an edit of the header's bytes into an edit of the record list.
  auto header = [](std::function<void(std::vector<uint8_t>&)> f) {
    return [f](Records& r) { f(Record(r, "Header")); };
  };
  // Kind 2 goes with a player given by file names, as in the round trip above; the default data
  // has kind 0 and a plain name.
  auto script_player = [](const char* script, const char* pack) {
    return [script, pack](ReplaySaveData& d) {
      d.playerKind = 2;
      d.playerFileName = script;
      d.playerPackFileName = pack;
    };
  };
  // Header offsets count from stage 0's block: 0x0c key size, 0x18 rate, 0x24 lives, 0x28 bombs,
  // 0x30 sample count. Byte 10 of the identity is the first letter after "qv_lar010v", so changing
  // it names another script. In the key block, 19 + 40 is the first event: + 8 is its state, and +
  // 12 the second event's frame, which as -1 comes before frame 0.
  const Case cases[] = {
      {"no Header", {}, [](Records& r) { r.erase(r.begin()); }},
      {"a Header of 1000 bytes", {}, header([](std::vector<uint8_t>& h) { h.resize(1000); })},
      {"another script's identity", {}, header([](std::vector<uint8_t>& h) { h[10] = 'X'; }), true},
      {"key size -1", {}, header([=](std::vector<uint8_t>& h) { Put(h, s0 + 0x0c, 0xFFFFFFFF); })},
      {"key size above the record's",
       {},
       header([=](std::vector<uint8_t>& h) { Put(h, s0 + 0x0c, Le32(h, s0 + 0x0c) + 12); })},
      {"fps count 2^31-1", {}, header([=](std::vector<uint8_t>& h) { Put(h, s0 + 0x30, 0x7FFFFFFF); })},
      {"fps data shorter than its count", {}, [](Records& r) { Record(r, "FpsData0").resize(4); }},
      {"a wrong REPLAYDATA tag", {}, [](Records& r) { Record(r, "KeyData0")[0] = 'X'; }},
      {"n past the block", {}, [](Records& r) { Put(Record(r, "KeyData0"), 11, 1000); }},
      {"m past the block",
       {},
       [](Records& r) { Put(Record(r, "KeyData0"), 15 + 4 * 10, 1000); }},
      {"events going back in time",
       {},
       [](Records& r) { Put(Record(r, "KeyData0"), 19 + 40 + 12, 0xFFFFFFFF); }},
      {"a key state of 7", {}, [](Records& r) { Put(Record(r, "KeyData0"), 19 + 40 + 8, 7); }},
      {"a NaN rate",
       {},
       header([=](std::vector<uint8_t>& h) {
         // Every ordered comparison with NaN is false, so a check that only asks whether the rate
         // is above the maximum would let it through.
         PutF(h, s0 + 0x18, std::numeric_limits<float>::quiet_NaN());
       })},
      {"a rate above the maximum",
       {},
       header([=](std::vector<uint8_t>& h) { PutF(h, s0 + 0x18, 11.0f); })},
      {"lives -1", {}, header([=](std::vector<uint8_t>& h) { Put(h, s0 + 0x24, 0xFFFFFFFF); })},
      // No 32-bit real truncates to 2^24 + 1.
      {"bombs 2^24+1", {}, header([=](std::vector<uint8_t>& h) { Put(h, s0 + 0x28, 0x1000001); })},
      {"present 2", {}, header([=](std::vector<uint8_t>& h) { Put(h, s0, 2); })},
      {"stage 0 absent", {}, header([=](std::vector<uint8_t>& h) { std::fill_n(h.begin() + s0, 64, 0); })},
      {"no PlayerFileName", {}, [](Records& r) { r.erase(r.begin() + 1); }},
      {"PlayerFileName ..\\..\\x.txt", script_player("..\\..\\x.txt", ""), {}},
      {"PlayerFileName absolute", script_player("/etc/passwd", ""), {}},
      {"a player script that does not exist", script_player("player\\none.txt", ""), {}},
      {"PlayerPackFileName qv_lar.dat", script_player("player\\p.txt", "qv_lar.dat"), {}},
      {"PlayerPackFileName outside", script_player("player\\p.txt", "..\\p.dat"), {}},
      {"PlayerPackFileName missing", script_player("player\\p.txt", "player\\none.dat"), {}},
      {"a player archive that is no archive", script_player("player\\p.txt", "player\\junk.dat"), {}},
  };
  // The file exists, so the row that names it cannot be refused merely because nothing is found
  // there.
  app.Write("qv_lar.dat", "the engine's own");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::ClearRecordedDialogs();
    ReplaySaveData data = Data();
    if (c.data) c.data(data);
    const std::string path = Write(data, c.edit);
    EXPECT_EQ(StartPlay(Entry(), PlayerInfoRecord{}, &path), nullptr);
    // Some rows fail only at the player's archive, after the rest was read. The task, the global
    // pointer and the archive list must all be clean for those too.
    EXPECT_EQ(tasks->GetTask(TASK_STG_SYSTEM), nullptr);
    EXPECT_EQ(g_pSTGSystem, nullptr);
    EXPECT_TRUE(GetArchiveList().Names().empty());
    // Exactly one box: the refusal must not be followed by a second message from the failed start.
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].caption, "ReplayError");
    EXPECT_NE(Dialogs()[0].text.find(path), std::string::npos);
    // The box is in code page 932 and the expected words are UTF-8 here, so it is converted before
    // they are compared.
    const std::string words = cp932::ToUtf8(Dialogs()[0].text);
    // `rfind` with position 0 can only match at the very start, so the result 0 means that the
    // text begins with these words.
    EXPECT_EQ(words.rfind(c.anotherScript ? "このリプレイファイルは別のスクリプトのものです\n"
                                          : "リプレイファイルが壊れています\n",
                          0),
              0u)
        << words;
  }
  // The untouched file plays back.
  plat::ClearRecordedDialogs();
  // Shows that the unedited data is accepted, without which the refusals above would prove little.
  const std::string path = Write(Data());
  CSTGSystem* play = StartPlay(Entry(), PlayerInfoRecord{}, &path);
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(Dialogs().empty());
  // Playing back and recording exclude each other, so a replay does not record over what it reads.
  EXPECT_EQ(play->m_replaying, 1);
  EXPECT_EQ(play->m_recording, 0);
  EXPECT_EQ(play->m_replayFilePath, path);
}

// What a play can record loads again: as many lives as the play rules give, and a bomb count
// of any integer a player script sets, negative or far above what a display shows.
TEST_F(ReplayLoad, PlaysOfManyLivesOrBombsAreSavedAndPlayedBack) {
  // A row without a rule starts with 5 lives and one without a bomb call with 3 bombs. The last
  // row expects 16777216 for 16777217: the player's bomb count is a 32-bit real, which cannot hold
  // 2^24 + 1 and rounds it to 2^24.
  struct Case {
    const char* rules;
    const char* bombs;
    int32_t lives_at_start, bombs_at_start;
  } cases[] = {{"ExpertEx(true, 3, 1000);", "", 1000, 3},
               {"", "SetInitialBombCount(1000);", 5, 1000},
               {"ExpertEx(false, 0, 2147483647);", "SetInitialBombCount(-7);", 2147483647, -7},
               {"", "SetInitialBombCount(16777217);", 5, 16777216}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + c.bombs);
    plat::ClearRecordedDialogs();
    // Rewriting the stage's text between cases does no harm to the identity, which is made of path
    // and title only.
    app.Write("script/stage.txt", std::string("#Quillvane[Stage]\nscript_stage_main { @Initialize { ") +
                                      c.rules + " } @MainLoop { } }\n");
    app.Write("player/many.txt",
              std::string("script_player_main { @Initialize { ") + c.bombs + " } }\n");
    PlayerInfoRecord player;
    player.scriptPath = "player\\many.txt";
    player.playerKind = -1;
    CSTGSystem* play = StartPlay(Entry(), player);
    ASSERT_NE(play, nullptr);
    tasks->Work();
    // Stage 0 is ended before the save, and its record is checked first, so a wrong number can be
    // traced to recording or to loading.
    play->EndStage(1);
    EXPECT_EQ(play->m_stageRecords[0].livesAtStart, c.lives_at_start);
    EXPECT_EQ(play->m_stageRecords[0].bombsAtStart, c.bombs_at_start);
    ASSERT_TRUE(play->SaveReplay("replay\\stage_replay00.dat", "MANY"));
    g_pSystem->EndScene(1);

    const std::string path = app.In("replay\\stage_replay00.dat");
    // The player record is empty, so the script that sets the bombs must be found through the
    // replay's own player name.
    CSTGSystem* again = StartPlay(Entry(), PlayerInfoRecord{}, &path);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Dialogs().empty());
    ASSERT_NE(again->m_playerTask, nullptr);
    // Lives stay whole numbers all the way. As a 32-bit real, 2147483647 would come back as
    // 2147483648.
    EXPECT_EQ(again->m_playerTask->m_lives, c.lives_at_start);
    EXPECT_EQ(again->m_playerTask->m_bombs, static_cast<float>(c.bombs_at_start));
    g_pSystem->EndScene(1);
  }
}

TEST_F(ReplayLoad, AnInterruptedSaveLeavesThePreviousSlotFileAsItWas) {
  CSTGSystem* play = AddPlay();
  play->SetReplayIdentity(Entry().path, Entry().title);
  play->m_stageRecords[0] = Stage(0, {}, 60);
  ASSERT_TRUE(play->SaveReplay("replay\\stage_replay00.dat", "OLD"));
  // The stream needs the host system's form of the path, not the backslash form the engine uses.
  const std::string target = plat::OsPath(app.In("replay\\stage_replay00.dat"));
  // Opens the file anew at each call, so the second call sees what is on disk after the child has
  // finished.
  auto bytes = [&] {
    std::ifstream in(target, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<char> before = bytes();
  // Makes sure that a whole replay was there before; comparing two empty reads would prove
  // nothing.
  ASSERT_GT(before.size(), 1004u);

  // A much longer play, whose save the file-size limit cuts off after a few kilobytes.
  std::vector<ReplayInputEvent> events;
  // At twelve bytes an event this is about 24,000 bytes of keys, well past the limit of 4096. The
  // frames rise, so the record is valid in itself and only the limit can stop the save.
  for (int f = 0; f < 2000; ++f) events.push_back({f, 8, f % 2 == 0 ? 1 : 2});
  play->m_stageRecords[0] = Stage(0, events, 6000);
  // The save runs in a child because a lowered hard limit cannot normally be raised again and
  // would hamper the rest of the test run.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing past the limit raises this signal, which ends the process by default. Ignored, it
    // lets the write fail with an error that SaveReplay can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Leaves at once, without running the exit handlers or flushing the buffers copied from the
    // parent. The code is turned round: 0 means that the save admitted its failure.
    _exit(play->SaveReplay("replay\\stage_replay00.dat", "NEW") ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a child that came to its own end from one killed by a signal, whose exit status would
  // mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-off save reported success";
  EXPECT_EQ(bytes(), before);
  // No half-written file stays beside it.
  EXPECT_EQ(plat::ListDirectory(app.In("replay")).size(), 1u);
}

TEST_F(ReplayLoad, ListedFilesReadAsUnreadableWithoutHeaderOrWithTheirHeader) {
  Write(Data());
  RecordFile no_header;
  // A well-formed record file that merely lacks the "Header" record, which the list must tell
  // apart from a file it cannot read at all.
  no_header.AddRecordString("ReplayName", "x");
  ASSERT_TRUE(no_header.Save(app.In("noheader.dat")));
  app.Write("junk.dat", "DATA_FILE\xff\xff\xff\x7f");
  // The name looks like a replay and something does exist there, so a check for existence alone
  // would not be enough.
  ASSERT_TRUE(plat::MakeDirectory(app.In("folder.dat")));
  struct Case {
    const char* name;
    ReplayListRead want;
  } cases[] = {{"none.dat", ReplayListRead::kUnreadable},
               {"junk.dat", ReplayListRead::kUnreadable},
               {"folder.dat", ReplayListRead::kUnreadable},
               {"noheader.dat", ReplayListRead::kNoHeader},
               {"replay.dat", ReplayListRead::kHeader}};
  for (const Case& c : cases) {
    ReplayHeader header;
    std::string name;
    EXPECT_EQ(ReadReplayForList(app.In(c.name), header, name), c.want) << c.name;
    // Header and name are compared only for a readable file; for the other results the test asks
    // nothing of them.
    if (c.want == ReplayListRead::kHeader) {
      EXPECT_EQ(header.playerName, "NAME");
      EXPECT_EQ(name, "Soran");
    }
  }
}

}  // namespace
