/*
 * Checks the shot definition reader and the loading around it. The first tests pass text straight
 * to ReadShotData, which fills a table and returns the image name and an error text; the later
 * ones go through the task, which finds the file, picks the table, shows errors in a box and sets
 * the batch textures. Parsing comes first and the texture last, so a broken file can leave entries
 * behind but no new texture. Text and messages are in CP932, so the UTF-8 literals of the tests
 * are converted before they are used or compared.
 */
#include "stg/player/shot_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "directx/sprite_list.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/player/shot_fixture.h"

namespace shot_test {
namespace {

// The example of the format's description, with an image line.
const char kExample[] =
    "#UserShotData\n"
    "ShotImage = \"img\\shots.png\"\n"
    "ShotData { id = 1 render = ALPHA alpha = 255 rect = (0, 0, 16, 16) delay_color = (255, 128, "
    "128) angular_velocity = 0 }\n"
    "ShotData {\n"
    "    id = 2 render = ADD rect = (16, 0, 32, 16) angular_velocity = rand(-3, 3)\n"
    "    AnimationData { animation_data = (4, 16, 0, 32, 16) animation_data = (4, 32, 0, 48, 16) }\n"
    "}\n";

void ExpectRect(const SourceRect& r, int32_t l, int32_t t, int32_t rr, int32_t b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

TEST(ShotDataReader, TheExampleFillsItsEntriesExactly) {
  ShotDataTable table(kShotDataEntries);
  std::string image, error;
  // The length leaves out the literal's terminating zero, which is not part of the file text.
  ASSERT_TRUE(ReadShotData(kExample, sizeof kExample - 1, &table, &image, &error)) << error;
  // A backslash in a quoted string is kept as a plain character, so Windows paths need no doubling
  // in the file.
  EXPECT_EQ(image, "img\\shots.png");
  const ShotDataEntry& a = table[1];
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(a.render, ShotDataEntry::kRenderAlpha);
  EXPECT_EQ(a.alpha, 255);
  ExpectRect(a.rect, 0, 0, 16, 16);
  EXPECT_EQ(a.delayRed, 255);
  EXPECT_EQ(a.delayGreen, 128);
  EXPECT_EQ(a.delayBlue, 128);
  // A single number fills both ends of the spin range, while rand(-3, 3) in the second block sets
  // them apart.
  EXPECT_EQ(a.angularVelocityMin, 0.0);
  EXPECT_EQ(a.angularVelocityMax, 0.0);
  EXPECT_EQ(a.animated, 0);
  const ShotDataEntry& b = table[2];
  EXPECT_EQ(b.id, 2);
  EXPECT_EQ(b.render, ShotDataEntry::kRenderAdd);
  // The second block names neither alpha nor a delay colour, so 255 and 128 here are the defaults.
  EXPECT_EQ(b.alpha, 255);
  ExpectRect(b.rect, 16, 0, 32, 16);
  EXPECT_EQ(b.delayRed, 128);
  EXPECT_EQ(b.angularVelocityMin, -3.0);
  EXPECT_EQ(b.angularVelocityMax, 3.0);
  EXPECT_EQ(b.animated, 1);
  // The size must hold before index 1 is read.
  ASSERT_EQ(b.animation.size(), 2u);
  EXPECT_EQ(b.animation[1].frames, 4);
  EXPECT_EQ(b.animation[1].left, 32);
  EXPECT_EQ(b.animation[1].right, 48);
  // Entries the file does not name keep their defaults.
  EXPECT_EQ(table[3].rect.right, 0);
  EXPECT_EQ(table[3].render, ShotDataEntry::kRenderAlpha);
}

// One run of the reader. `check` may be empty, and it may also be set along with `error`, to look
// at what a failed read left in the table.
struct ReaderCase {
  const char* name;
  const char* body;      // after the header line
  const char* error;     // the start of the message (UTF-8), or null for success
  std::function<void(const ShotDataTable&)> check;
};

TEST(ShotDataReader, ValuesAreClampedTruncatedOrKeptAsTheFormatSays) {
  // Ids end up within 1 to 255 after the fraction is cut: 0 becomes 1, 300 becomes 255 and 7.9
  // becomes 7. Line breaks are accepted between the numbers in parentheses, but not around the =
  // sign. The failing cases fix which message each mistake gives, since a tokenizer error and a
  // wrong value type are reported differently.
  const ReaderCase cases[] = {
      {"id 0", "ShotData { id = 0 rect = (1, 0, 0, 0) }", nullptr,
       [](const ShotDataTable& t) { EXPECT_EQ(t[1].rect.left, 1); }},
      {"id 300", "ShotData { id = 300 rect = (1, 0, 0, 0) }", nullptr,
       [](const ShotDataTable& t) { EXPECT_EQ(t[255].id, 255); }},
      {"id 7.9, alpha -5", "ShotData { id = 7.9 alpha = -5 }", nullptr,
       [](const ShotDataTable& t) { EXPECT_EQ(t[7].alpha, 1); }},
      {"id beyond 32 bits", "ShotData { id = 3000000000 rect = (2, 0, 0, 0) }", nullptr,
       [](const ShotDataTable& t) { EXPECT_EQ(t[1].rect.left, 2); }},
      {"render in lower case", "ShotData { id = 4 render = add }", nullptr,
       [](const ShotDataTable& t) { EXPECT_EQ(t[4].render, 1); }},
      {"render of another kind", "ShotData { id = 4 render = 2 }", nullptr,
       [](const ShotDataTable& t) { EXPECT_EQ(t[4].render, 1); }},
      {"reversed random spin", "ShotData { id = 5 angular_velocity = rand(5, -5) }", nullptr,
       [](const ShotDataTable& t) {
         // The ends are stored as written, so code that draws from the range has to cope with a
         // minimum above the maximum.
         EXPECT_EQ(t[5].angularVelocityMin, 5.0);
         EXPECT_EQ(t[5].angularVelocityMax, -5.0);
       }},
      {"the later block wins whole",
       "ShotData { id = 3 rect = (1, 2, 3, 4) alpha = 9 }\nShotData { id = 3 alpha = 7 }", nullptr,
       [](const ShotDataTable& t) {
         // A later block starts from the defaults and not from the earlier entry, so the rectangle
         // of the first one is gone.
         EXPECT_EQ(t[3].alpha, 7);
         EXPECT_EQ(t[3].rect.right, 0);
       }},
      {"numbers on the next lines", "ShotData\n{\n id = 6 rect = (\n1,\n2,\n3,\n4\n)\n}", nullptr,
       [](const ShotDataTable& t) { EXPECT_EQ(t[6].rect.bottom, 4); }},
      {"unknown words are skipped", "Foo ShotData { id = 8 Bar = 3 rect = (9, 0, 0, 0) }", nullptr,
       [](const ShotDataTable& t) { EXPECT_EQ(t[8].rect.left, 9); }},
      {"an exponent after id", "ShotData { id = 1e3 }", nullptr, nullptr},
      {"an empty animation", "ShotData { id = 9 AnimationData { } }", nullptr,
       [](const ShotDataTable& t) {
         // The flag is set by the AnimationData block itself, not by its frames, so a reader of
         // the table can meet an animated entry with an empty list.
         EXPECT_EQ(t[9].animated, 1);
         EXPECT_TRUE(t[9].animation.empty());
       }},
      {"a forgotten brace merges the next block",
       "ShotData { id = 10 rect = (1, 0, 0, 0)\nShotData { id = 11 alpha = 3 }", nullptr,
       [](const ShotDataTable& t) {
         // Inside the open block the second ShotData is skipped like an unknown word. Its id 11
         // replaces 10, and the one closing brace stores everything under 11, including the
         // rectangle meant for 10.
         EXPECT_EQ(t[11].rect.left, 1);
         EXPECT_EQ(t[11].alpha, 3);
         EXPECT_EQ(t[10].rect.left, 0);
       }},
      {"= on the next line", "ShotImage\n= \"a.png\"", "tokenizer:想定外のトークンがあります", nullptr},
      {"value on the next line", "ShotImage =\n\"a.png\"", "Token::GetString:データのタイプが違います",
       nullptr},
      {"unquoted image", "ShotImage = img\\shot", "Token::GetString:データのタイプが違います", nullptr},
      {"a dot outside a number", "ShotData { a.b }", "tokenizer:不明な文字がありました", nullptr},
      {"a number without digits before its dot", "ShotData { id = .5 }",
       "tokenizer:不明な文字がありました", nullptr},
      {"a Japanese word", "弾", "tokenizer:不明な文字がありました", nullptr},
      {"an open string", "ShotImage = \"a.png", "Stringデータを取得できなかった", nullptr},
      {"ShotData without a brace", "ShotData id = 1", "tokenizer:想定外のトークンがあります", nullptr},
      {"too few numbers", "ShotData { rect = (0, 0, 16) }", "tokenizer:想定外のトークンがあります",
       nullptr},
      {"a name among the numbers", "ShotData { rect = (0, 0, W, 16) }",
       "Token::GetReal:データのタイプが違います", nullptr},
      {"a spin by another word", "ShotData { angular_velocity = foo }",
       "Token::GetReal:データのタイプが違います", nullptr},
      {"the end inside a block", "ShotData { id = 12 }\nShotData { id = 13",
       "tokenizer:不正なファイルの終端です",
       [](const ShotDataTable& t) { EXPECT_EQ(t[12].id, 12); }},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = std::string("#UserShotData\n") + cp932::FromUtf8(c.body) + "\n";
    // A new table for each case keeps the entries of one text from satisfying the checks of
    // another.
    ShotDataTable table(kShotDataEntries);
    std::string image, error;
    bool ok = ReadShotData(text.data(), text.size(), &table, &image, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << cp932::ToUtf8(error);
    } else {
      EXPECT_FALSE(ok);
      std::string want = cp932::Lit(c.error);
      // Only the start is compared, so the message may go on with further detail.
      EXPECT_EQ(error.substr(0, want.size()), want) << cp932::ToUtf8(error);
    }
    // This runs after failures too: with the text ending inside the block for 13, the finished
    // block 12 must still be there.
    if (c.check) c.check(table);
    // An entry is stored at its own id; the others keep the default id 1.
    for (size_t i = 1; i < table.size(); ++i) {
      EXPECT_TRUE(table[i].id == 1 || table[i].id == static_cast<int32_t>(i)) << i;
    }
  }
}

class ShotDataLoadTest : public ShotTest {};

TEST_F(ShotDataLoadTest, MissingOrHeaderlessFilesFailWithoutABox) {
  EXPECT_FALSE(shots->LoadUserShotData("data\\none.txt"));
  EXPECT_FALSE(LoadUser("ShotData { id = 1 rect = (1, 1, 1, 1) }\n"));
  // A missing file or header is reported by the return value alone; the box is for a file that has
  // its header but does not parse.
  EXPECT_TRUE(plat::RecordedDialogs().empty());
  EXPECT_EQ(shots->GetUserShotData()[1].rect.left, 0);
}

TEST_F(ShotDataLoadTest, EitherHeaderFillsTheTableTheLoadNames) {
  // The header word does not choose the table: a player header read by the user load fills the
  // user table and leaves the player's untouched.
  ASSERT_TRUE(LoadUser("#PlayerShotData\nShotData { id = 4 rect = (1, 2, 3, 4) }\n"));
  EXPECT_EQ(shots->GetUserShotData()[4].rect.bottom, 4);
  EXPECT_EQ(shots->GetPlayerShotData()[4].rect.bottom, 0);
}

TEST_F(ShotDataLoadTest, ABrokenFileShowsItsBoxAndKeepsTheEntriesBeforeTheError) {
  plat::SetDialogsRecorded(true);
  // Leftover records would upset the count of exactly one box below.
  plat::ClearRecordedDialogs();
  // Read before the load, so the later comparison holds whatever name the batch starts with.
  std::string prior = shots->Batch(kBatchUserAdd).GetTextureName();
  EXPECT_FALSE(LoadUser("#UserShotData\nShotImage = \"x.png\"\nShotData { id = 5 }\nShotData id\n",
                        "data/bad.txt"));
  auto boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "error");
  // The box names the path with backslashes even though the load was given data/bad.txt, and puts
  // it between the general sentence and the tokenizer's message.
  std::string head = cp932::Lit("弾定義ファイルにエラーがあります。\n") + "data\\bad.txt\n" +
                     cp932::Lit("tokenizer:想定外のトークンがあります");
  EXPECT_EQ(boxes[0].text.substr(0, head.size()), head);
  // Block 5 was closed before the faulty last line, so it was already stored. The image line was
  // read earlier still, but the texture waits for the whole file to parse.
  EXPECT_EQ(shots->GetUserShotData()[5].id, 5);
  // The texture step did not run.
  EXPECT_EQ(shots->Batch(kBatchUserAdd).GetTextureName(), prior);
  EXPECT_TRUE(play.resources.empty());
}

TEST_F(ShotDataLoadTest, AnImageBesideTheFileBecomesTheTextureOfBothBatchesOfTheTable) {
  ASSERT_TRUE(LoadPlayer("#PlayerShotData\nShotImage = \".\\pics\\p.png\"\n", "script/a/shot.txt"));
  const std::string name = "script\\a\\pics\\p.png";
  EXPECT_EQ(shots->Batch(kBatchPlayerAdd).GetTextureName(), name);
  EXPECT_EQ(shots->Batch(kBatchPlayerAlpha).GetTextureName(), name);
  EXPECT_EQ(shots->Batch(kBatchUserAdd).GetTextureName(), "");
  // Two batches share the image, yet it is recorded as one resource.
  ASSERT_EQ(play.resources.size(), 1u);
  EXPECT_EQ(play.resources[0].kind, CSTGPlayState::kResourceTexture);
  EXPECT_EQ(play.resources[0].path, name);
}

}  // namespace
}  // namespace shot_test
